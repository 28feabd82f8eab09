// The record of one analytics client: every event it receives is appended as one JSON line to
// its file in the data folder and, when a collector address is configured, uploaded in batches
// over HTTP. Uploads run on the HTTP worker; answers come back on the main loop; a failed batch
// is kept and retried later with a growing pause, so nothing waits in a frame. Owned by its
// client; the app adds it to the main loop as a System so it can pace its uploads.
//
// What the collector has not taken yet survives the process: the waiting lines are kept in
// "<file>.unsent" (with "<file>.unsent.json" saying how many of its first lines are done and
// which batch is under way) and go out on the next run, in order, once that run's client has
// recorded its first event (so never before the player's consent). A batch keeps its lines and
// its id from the first try on, and sends the id as its Idempotency-Key: a collector whose
// answer was lost sees the same key again and can drop the repeat. At most maxPending lines
// wait; beyond that the oldest not under way are dropped, and the number is logged.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/main_loop.h"

namespace eng {
class Http;
}

namespace qp {

class EventLog : public eng::System {
 public:
  struct Config {
    std::string path;            // the JSON Lines file
    std::string clientName;      // written into each upload
    std::string uploadUrl;       // empty: no uploads
    std::string apiKey;          // sent in the upload body, never logged
    size_t batchSize = 20;       // an upload starts once this many lines wait...
    double maxWaitSeconds = 10;  // ...or the oldest has waited this long
    double retrySeconds = 15;    // first pause after a failure, doubled up to maxRetrySeconds
    double maxRetrySeconds = 300;
    double timeoutSeconds = 10;
    size_t maxPending = 10000;  // beyond this the oldest waiting lines are dropped (the file keeps them)
    // Where the waiting lines are kept between runs; empty: "<path>.unsent".
    std::string unsentPath;
  };

  EventLog(Config config, eng::Http* http);
  ~EventLog() override;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Whether the file's folder exists (created if missing) and the file opens for appending.
  // Touches nothing of this object, so it may run on any thread.
  static bool CheckWritable(const std::string& path);

  // Appends {"seq", "t", ...record} as one line and queues it for upload. Main thread.
  void Append(nlohmann::ordered_json record);
  // Starts an upload when one is due (called every frame through EndFrame).
  void Pump(double nowSeconds);
  void EndFrame() override;

  const std::string& Path() const { return m_config.path; }
  size_t PendingCount() const { return m_pending.size(); }
  bool UploadInFlight() const { return m_inFlight > 0; }
  uint64_t UploadedCount() const { return m_uploaded; }
  uint64_t DroppedCount() const { return m_dropped; }
  const std::string& UnsentPath() const { return m_config.unsentPath; }

 private:
  void WriteLine(const std::string& text);
  void LoadUnsent();
  void KeepUnsent(const std::string& line);
  void RewriteUnsent();
  void WriteUnsentState() const;
  void DropOldest();
  void StartUpload(double now);
  void OnUploadDone(int status, size_t count, double now);

  Config m_config;
  eng::Http* m_http;
  FILE* m_file = nullptr;
  bool m_fileFailed = false;
  bool m_lineOpen = false;     // the file ends inside a line
  bool m_writeFailed = false;  // the last append did not get through whole
  uint64_t m_seq = 0;
  uint64_t m_uploaded = 0;
  std::deque<std::string> m_pending;  // lines not yet accepted by the collector
  double m_oldestSince = -1;
  size_t m_inFlight = 0;   // lines in the upload under way
  size_t m_sealed = 0;     // the first lines of m_pending form the batch under way (sent, or to be retried)...
  std::string m_batchId;   // ...with this id
  bool m_started = false;  // this run's client recorded an event: uploads may begin
  FILE* m_unsent = nullptr;
  size_t m_unsentDone = 0;  // first lines of the unsent file no longer waiting
  uint64_t m_dropped = 0;
  double m_nextTry = 0;
  double m_retryPause = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qp

// The record of one analytics client: every event it receives is appended as one JSON line to
// its file in the data folder and, when a collector address is configured, uploaded in batches
// over HTTP. Uploads run on the HTTP worker; answers come back on the main loop; a failed batch
// is kept and retried later with a growing pause, so nothing waits in a frame. Owned by its
// client; the app adds it to the main loop as a System so it can pace its uploads.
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

 private:
  void WriteLine(const std::string& text);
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
  size_t m_inFlight = 0;  // lines in the upload under way
  double m_nextTry = 0;
  double m_retryPause = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qp

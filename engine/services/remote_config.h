// Remote configuration: a flat JSON object of values fetched from a server, answering typed
// reads with the caller's default. The app creates one at start-up, points it at the data
// folder, loads the cached document (so values are there before any answer) and fetches; the
// completion handler runs on the main loop after every fetch, failed ones included.
// Whatever a server sends is bounded before it is kept: a document over kMaxDocumentBytes or
// nested deeper than kMaxDepth is refused whole, like any bad answer (the earlier values stay).
// The cache is written compactly on a worker thread.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace eng {

class Http;
class Settings;

class RemoteConfig {
 public:
  using Completion = std::function<void(bool fetchedFromServer, bool settingsChanged, int response)>;
  // A settings document is a few hundred bytes of flat keys; these leave room and stop abuse.
  static constexpr size_t kMaxDocumentBytes = 256 * 1024;
  static constexpr int kMaxDepth = 64;

  // The JSON object in `text`, or null (with `why`) when it is not one, is larger than
  // kMaxDocumentBytes or nests containers deeper than kMaxDepth. Never recurses on the input.
  static nlohmann::json ParseDocument(const std::string& text, std::string* why = nullptr);
  // How long a fetch may take: the build setting "remote_config_timeout_seconds" (whole
  // seconds, 1..120), else kDefaultTimeoutSeconds.
  static constexpr double kDefaultTimeoutSeconds = 10;
  static double TimeoutSeconds(const Settings& settings);

  // `http` may be null (no network): every fetch then completes with response 0.
  explicit RemoteConfig(Http* http);
  ~RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  void SetCompletion(Completion completion) { m_completion = std::move(completion); }
  // Folder of the cache file "remote_config.json"; empty means no cache.
  void SetCacheDir(const std::string& dir) { m_cacheDir = dir; }
  std::string CachePath() const;
  // Loads the cached document, if there is a readable one; the completion is not called.
  bool LoadCache();

  // GETs the document. 200 with a JSON object replaces the values and rewrites the cache; any
  // other outcome keeps the earlier values. Either way the completion runs on the main loop.
  void Fetch(const std::string& url, double timeoutSeconds);
  // The harness's stand-in for a server answer (--remote FILE): handled as if `document` had
  // arrived with `response`, completion included, at once.
  void CompleteLocally(const nlohmann::json& document, int response);
  // The same with the answer's body as it came (--remote FILE, the fuzzer): checked as a
  // server's answer is.
  void CompleteLocally(int response, const std::string& body);
  // Waits for the cache file being written, if any (tests).
  void WaitForCacheWrite();

  bool Has(const std::string& key) const;
  int GetInt(const std::string& key, int def) const;
  float GetFloat(const std::string& key, float def) const;
  bool GetBool(const std::string& key, bool def) const;
  std::string GetString(const std::string& key, const std::string& def) const;
  const nlohmann::json& Values() const { return m_values; }

 private:
  void HandleAnswer(int status, const std::string& body);
  void Complete(int response, const nlohmann::json& document);
  void WriteCache(const nlohmann::json& document);
  const nlohmann::json* Find(const std::string& key) const;

  Http* m_http;
  Completion m_completion;
  std::string m_cacheDir;
  nlohmann::json m_values = nlohmann::json::object();
  std::thread m_cacheWriter;
  // Answers still in the main queue check it: a fetch may outlive this object.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace eng

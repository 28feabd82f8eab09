/*
 * Turns analytics calls into JSON records appended to each client's own log. The app-analytics
 * client tests that its log path is writable and answers through the main queue, while the
 * attribution and social clients work without a thread. Flags set by the start calls shape later
 * records: attribution events are marked until collection starts, and ad revenue is dropped until
 * its module starts.
 */
#include "base/log_clients.h"

#include "engine/core/log.h"
#include "engine/core/main_queue.h"

namespace qp {

LogAppAnalyticsClient::LogAppAnalyticsClient(EventLog::Config config, eng::Http* http)
    : m_log(std::move(config), http) {}

LogAppAnalyticsClient::~LogAppAnalyticsClient() {
  if (m_check && m_check->worker.joinable()) m_check->worker.join();
}

void LogAppAnalyticsClient::CheckAndFixDependencies(DependencyCallback done) {
  // Assigning to a std::thread that is still joinable, or destroying one, ends the program, so an
  // earlier worker is joined before its Check is let go.
  if (m_check && m_check->worker.joinable()) m_check->worker.join();
  auto check = std::make_shared<Check>();
  m_check = check;
#ifdef __EMSCRIPTEN__
  // The page has no threads: the check itself runs in the next frame's report.
  const std::string path = m_log.Path();
  eng::MainQueue::Post([check, path, done = std::move(done)] {
    check->writable = EventLog::CheckWritable(path);
    done(check->writable ? DependencyStatus::Available : DependencyStatus::UnavailablePermission);
  });
#else
  check->worker = std::thread([check, path = m_log.Path()] { check->writable = EventLog::CheckWritable(path); });
  // Posted now, on the caller's frame: it runs at the start of the next one, whenever the
  // worker finished, so the ready flag never depends on how fast the thread was scheduled.
  eng::MainQueue::Post([check, done = std::move(done)] {
    // The join makes the worker's write to `writable` visible here. A second check or the
    // destructor may have joined already, hence the test. The lambda holds the Check itself and
    // never touches the client.
    if (check->worker.joinable()) check->worker.join();
    done(check->writable ? DependencyStatus::Available : DependencyStatus::UnavailablePermission);
  });
#endif
}

void LogAppAnalyticsClient::LogEvent(const std::string& name, const Params& params) {
  nlohmann::ordered_json record;
  record["name"] = name;
  record["params"] = ParamsToJson(params);
  m_log.Append(std::move(record));
}

void LogAttributionClient::Init(const std::string& developerKey, const std::string& appId) {
  // Just the presence of the key is kept. Without one, events are still recorded, and the start
  // record says `configured` false, so Init has to come before StartDataCollection.
  m_hasKey = !developerKey.empty();
  m_appId = appId;
  if (!m_hasKey) eng::LogWarning("analytics", "attribution developer key is not configured");
}

void LogAttributionClient::StartDataCollection() {
  m_started = true;
  nlohmann::ordered_json record;
  record["name"] = "start";
  record["app_id"] = m_appId;
  record["configured"] = m_hasKey;
  m_log.Append(std::move(record));
}

void LogAttributionClient::StartAdRevenue() { m_adRevenue = true; }

void LogAttributionClient::SendEvent(const std::string& name, const StrParams& params) {
  nlohmann::ordered_json record;
  record["name"] = name;
  // Made an object up front, so an empty list is written as {} and not as null.
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  for (const auto& [key, text] : params) p[key] = text;
  record["params"] = std::move(p);
  // The mark is written just for early events; a record without it came after StartDataCollection.
  if (!m_started) record["before_start"] = true;
  m_log.Append(std::move(record));
}

void LogAttributionClient::LogAdRevenue(const std::string& networkName, const std::string& mediationNetwork,
                                        const std::string& currency, double revenue, const StrParams& extra) {
  if (!m_adRevenue) return;
  nlohmann::ordered_json record;
  record["name"] = "ad_revenue";
  record["network"] = networkName;
  record["mediation"] = mediationNetwork;
  record["currency"] = currency;
  record["revenue"] = revenue;
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  for (const auto& [key, text] : extra) p[key] = text;
  record["params"] = std::move(p);
  m_log.Append(std::move(record));
}

void LogSocialClient::Init(std::function<void()> done) {
  // Set before the completion is posted, so IsInitialized is already true when `done` runs.
  m_initialized = true;
  eng::MainQueue::Post(std::move(done));
}

void LogSocialClient::ActivateApp() {
  nlohmann::ordered_json record;
  record["name"] = "activate_app";
  m_log.Append(std::move(record));
}

void LogSocialClient::LogAppEvent(const std::string& name, const Params& params) {
  nlohmann::ordered_json record;
  record["name"] = name;
  record["params"] = ParamsToJson(params);
  m_log.Append(std::move(record));
}

}  // namespace qp

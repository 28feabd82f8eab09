// The analytics clients that run here: each records what it receives in its own EventLog (a
// JSON Lines file in the data folder, uploaded to a collector when the settings name one).
// The app creates the three at start-up, hands them to FireBaseMan, Analytics and FBMan, and
// adds each Log() to the main loop; they live until exit.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/analytics_clients.h"
#include "base/event_log.h"

namespace qp {

// App analytics: the dependency check runs on a worker thread (it makes sure the log file can
// be written), as the service's own client would, and reports at the start of the next frame,
// the worker joined first: the answer lands on the same frame however busy the machine is, so
// a run repeats to the event.
class LogAppAnalyticsClient : public AppAnalyticsClient {
 public:
  LogAppAnalyticsClient(EventLog::Config config, eng::Http* http);
  ~LogAppAnalyticsClient() override;

  void CheckAndFixDependencies(DependencyCallback done) override;
  void SetSessionTimeout(double seconds) override { m_sessionTimeout.store(seconds); }
  void LogEvent(const std::string& name, const Params& params) override;

  double SessionTimeout() const { return m_sessionTimeout.load(); }
  EventLog& Log() { return m_log; }

 private:
  struct Check {
    std::thread worker;
    bool writable = false;
  };
  EventLog m_log;
  std::shared_ptr<Check> m_check;  // the one in flight, if any
  std::atomic<double> m_sessionTimeout{0};
};

// Install attribution with its ad-revenue module: milestone events are recorded once data
// collection has started; earlier ones are recorded too, marked as sent before the start.
class LogAttributionClient : public AttributionClient {
 public:
  LogAttributionClient(EventLog::Config config, eng::Http* http) : m_log(std::move(config), http) {}

  void Init(const std::string& developerKey, const std::string& appId) override;
  void StartDataCollection() override;
  void StartAdRevenue() override;
  void SendEvent(const std::string& name, const StrParams& params) override;
  // Recorded only once the ad-revenue module has started.
  void LogAdRevenue(const std::string& networkName, const std::string& mediationNetwork, const std::string& currency,
                    double revenue, const StrParams& extra) override;

  bool Started() const { return m_started; }
  bool AdRevenueStarted() const { return m_adRevenue; }
  EventLog& Log() { return m_log; }

 private:
  EventLog m_log;
  std::string m_appId;
  bool m_hasKey = false;
  bool m_started = false;
  bool m_adRevenue = false;
};

// Social network: starts at once and reports its completion on the next frame (main thread).
class LogSocialClient : public SocialClient {
 public:
  LogSocialClient(EventLog::Config config, eng::Http* http) : m_log(std::move(config), http) {}

  bool IsInitialized() const override { return m_initialized; }
  void Init(std::function<void()> done) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, const Params& params) override;

  EventLog& Log() { return m_log; }

 private:
  EventLog m_log;
  bool m_initialized = false;
};

}  // namespace qp

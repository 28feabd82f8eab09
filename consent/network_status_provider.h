// Connectivity check before any consent-form request: one HTTP HEAD request to the probe page
// (build setting "probe_url") with a timeout (setting "probe_timeout_seconds", 5 s unless
// set), on the HTTP client's worker thread. Only a
// 2xx answer counts as connected; a redirect (never followed), an error status, a failed
// connection or a timeout count as not connected. The harness decides instead through a forced
// answer. Owned by UserConsentManager; the answer runs on the main loop.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace eng {
class Http;
}

namespace qp {

enum class InternetConnectionStatus { Unknown = 0, Connected = 1, NotConnected = 2 };
const char* InternetConnectionStatusName(InternetConnectionStatus status);

class NetworkStatusProvider {
 public:
  static constexpr double kTimeoutSeconds = 5;
  using Done = std::function<void(InternetConnectionStatus status)>;

  NetworkStatusProvider() = default;
  NetworkStatusProvider(const NetworkStatusProvider&) = delete;
  NetworkStatusProvider& operator=(const NetworkStatusProvider&) = delete;
  NetworkStatusProvider(eng::Http* http, std::string probeUrl) : m_http(http), m_probeUrl(std::move(probeUrl)) {}

  void SetHttp(eng::Http* http) { m_http = http; }
  void SetProbeUrl(std::string url) { m_probeUrl = std::move(url); }
  // Seconds the probe may take; zero or less keeps the default.
  void SetTimeout(double seconds) { m_timeout = seconds > 0 ? seconds : kTimeoutSeconds; }
  double Timeout() const { return m_timeout; }
  // Answers every later check with this instead of asking the network (empty: ask again).
  void SetForcedAnswer(std::optional<bool> connected) { m_forced = connected; }

  // Stores the result in ConnectionStatus, logs "Network check: <status>" and calls done on
  // the main loop. Without an HTTP client or a probe address the answer is NotConnected.
  void CheckConnection(Done done);
  InternetConnectionStatus ConnectionStatus() const { return m_status; }

  static InternetConnectionStatus StatusFromHttp(int status);

 private:
  void Finish(InternetConnectionStatus status, const Done& done);

  eng::Http* m_http = nullptr;
  std::string m_probeUrl;
  double m_timeout = kTimeoutSeconds;
  std::optional<bool> m_forced;
  InternetConnectionStatus m_status = InternetConnectionStatus::Unknown;
  // Answers still on their way to the main loop are dropped once the provider is gone.
  std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

}  // namespace qp

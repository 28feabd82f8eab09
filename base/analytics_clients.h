// The three outside analytics services as the game sees them: an app-analytics service (typed
// events, a purchase event, a session timeout), an install-attribution service with an
// ad-revenue module (milestone events with text parameters) and a social-network service (app
// activations and app events). The app creates one implementation of each at start-up and hands
// it to `FireBaseMan`, `Analytics` and `FBMan`; tests hand in fakes.
#pragma once
#include <functional>
#include <string>

#include "base/analytics_params.h"

namespace qp {

class AppAnalyticsClient {
 public:
  enum class DependencyStatus { Available, UnavailableMissing, UnavailablePermission, UnavailableOther };
  using DependencyCallback = std::function<void(DependencyStatus)>;

  virtual ~AppAnalyticsClient() = default;
  // Checks (and where it can, fixes) what the client needs; `done` may run on a worker thread.
  virtual void CheckAndFixDependencies(DependencyCallback done) = 0;
  // Safe to call from any thread.
  virtual void SetSessionTimeout(double seconds) = 0;
  // Parameters arrive typed by the caller: int, float or string values only. Main thread.
  virtual void LogEvent(const std::string& name, const Params& params) = 0;

  static const char* StatusName(DependencyStatus status);
};

class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  virtual void Init(const std::string& developerKey, const std::string& appId) = 0;
  virtual void StartDataCollection() = 0;
  virtual void StartAdRevenue() = 0;
  virtual void SendEvent(const std::string& name, const StrParams& params) = 0;
  // The ad-revenue module: revenue of one impression from `networkName`, mediated by
  // `mediationNetwork`, with extra text parameters. Clients without the module drop it.
  virtual void LogAdRevenue(const std::string& networkName, const std::string& mediationNetwork,
                            const std::string& currency, double revenue, const StrParams& extra) {}
};

class SocialClient {
 public:
  virtual ~SocialClient() = default;
  virtual bool IsInitialized() const = 0;
  // `done` runs on the main thread once the client has started (or failed to).
  virtual void Init(std::function<void()> done) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name, const Params& params) = 0;
};

inline const char* AppAnalyticsClient::StatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "Unknown";
}

}  // namespace qp

// Gateway to the app-analytics service. Events sent before the service reported itself ready
// wait in `_laterEvents` and go out, in arrival order, ahead of the first event sent after it;
// every delivered parameter is typed by its text form. The app hands in the client at start-up
// (SetClient), the screen controller calls Init once consent is settled, and `YaMetrica` and the
// ad facade send through it. State is process-wide and lives until exit.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "base/analytics_clients.h"
#include "base/analytics_params.h"

namespace qp {

struct FBLaterEvent {
  std::string name;
  Params parameters;
};

class FireBaseMan {
 public:
  static constexpr double kSessionTimeoutSeconds = 5 * 60;

  static FireBaseMan& Instance();
  static void SetClient(AppAnalyticsClient* client) { s_client = client; }

  // Starts the dependency check; its completion (possibly on a worker thread) only sets the
  // ready flag. A failed check is logged and events keep waiting for the rest of the process.
  static void Init();
  static void SendEvent(const std::string& name, const Params& parameters);
  // Ad revenue as the standard purchase event; dropped (not held back) before the service is ready.
  static void SendEventPurchase(const std::string& adUnit, const std::string& networkName, const std::string& country,
                                double price, const std::string& currency);
  static void Login() {}
  static void Logout() {}

  static bool IsInitialized() { return _initialized.load(std::memory_order_acquire); }
  static size_t LaterEventCount() { return _laterEvents.size(); }
  // Back to not started, the waiting list emptied and the client detached (tests; app teardown).
  static void Reset();

  // The delivery typing: a value whose text form reads as a 32-bit integer becomes an int, else
  // one that reads as a finite number a float, else the text itself. Order is kept.
  static Params TypeParameters(const Params& parameters);

 private:
  FireBaseMan() = default;
  static void _sendEvent(const std::string& name, const Params& parameters);
  static void OnDependencies(int generation, AppAnalyticsClient::DependencyStatus status);

  static inline std::vector<FBLaterEvent> _laterEvents;
  static inline std::atomic<bool> _initialized{false};
  // A completion from before a Reset must not mark the new start ready.
  static inline std::atomic<int> s_generation{0};
  static inline AppAnalyticsClient* s_client = nullptr;
};

}  // namespace qp

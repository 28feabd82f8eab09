// The game's own event facade. Its dispatch has no receiver yet: events sent only here are seen
// by the trace (AnalyticsTrace) and nowhere else. `Initialize` (called by the screen controller
// once consent is settled) starts the install-attribution service, whose client the app hands
// in at start-up; `GameAnalytics` sends its milestones through the same client.
#pragma once
#include <string>

#include "base/analytics_clients.h"
#include "base/analytics_params.h"
#include "engine/core/component.h"

namespace qp {

class Analytics : public eng::Component {
  ENG_COMPONENT(Analytics)
 public:
  static void SendEvent(const std::string& eventName);
  // One to five (name, value) pairs.
  template <class... Args>
  requires ParamPairs<Args...>
  static void SendEvent(const std::string& eventName, Args&&... pairs) {
    SendEvent(eventName, MakeParams(std::forward<Args>(pairs)...));
  }
  static void SendEvent(const std::string& eventName, const Params& parameters);

  static void SetAttributionClient(AttributionClient* client) { s_attribution = client; }
  static AttributionClient* GetAttributionClient() { return s_attribution; }

  static void Initialize();
  static void InitAppsflyer();
  static bool IsInitialized() { return _isInitialized; }
  static bool IsEnabled() { return true; }
  static StrParams ToStrStr(const Params& parameters);

  // Not initialised and no client (tests; app teardown).
  static void Reset();

 private:
  static inline bool _isInitialized = false;
  static inline AttributionClient* s_attribution = nullptr;
};

}  // namespace qp

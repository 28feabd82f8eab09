// Facade of the app-analytics events: every form builds the parameter list in argument order
// and hands it to `FireBaseMan`, which holds it back until the service is ready. A scene
// component for the scene's sake; all operations are static and work without one.
#pragma once
#include <string>

#include "base/analytics_params.h"
#include "engine/core/component.h"

namespace qp {

class YaMetrica : public eng::Component {
  ENG_COMPONENT(YaMetrica)
 public:
  static void SendEvent(const std::string& eventName) { SendEvent(eventName, Params()); }
  // One to five (name, value) pairs.
  template <class... Args>
  requires ParamPairs<Args...>
  static void SendEvent(const std::string& eventName, Args&&... pairs) {
    SendEvent(eventName, MakeParams(std::forward<Args>(pairs)...));
  }
  static void SendEvent(const std::string& eventName, const Params& parameters);
  static void SendEventStrStr(const std::string& eventName, const StrParams& parameters);
  static void Init(bool firstStart) {}
};

}  // namespace qp

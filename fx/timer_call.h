// Delayed calls in real time: RunLater waits the given unscaled seconds (a paused game still
// counts them) and then calls back once on the main loop, never inside RunLater itself. The
// waits run as tasks on the scene's one TimerCall component; there is no cancel, and pending
// calls are lost when that component goes away (scene teardown).
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace qp {

class TimerCall : public eng::Component {
  ENG_COMPONENT(TimerCall)
 public:
  static TimerCall* Instance() { return _instance; }

  // Ignored without a method, with a negative wait, or when no TimerCall exists.
  static void RunLater(std::function<void()> method, float waitSeconds);

  void Awake() override;
  void OnDestroy() override;

 private:
  static eng::Task WaitAndCall(std::function<void()> method, double due);

  static inline TimerCall* _instance = nullptr;
};

}  // namespace qp

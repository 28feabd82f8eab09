#include "fx/timer_call.h"

#include "engine/core/time.h"

namespace qp {
namespace {
constexpr double kDueSlack = 1e-6;
}  // namespace

void TimerCall::Awake() { _instance = this; }

void TimerCall::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void TimerCall::RunLater(std::function<void()> method, float waitSeconds) {
  if (!method || waitSeconds < 0 || !_instance) return;
  _instance->StartTask(WaitAndCall(std::move(method), eng::Time::RealTime() + waitSeconds));
}

eng::Task TimerCall::WaitAndCall(std::function<void()> method, double due) {
  // At least one frame first: a call asked for during this frame's updates would otherwise be
  // due in this frame's task pass already.
  co_await eng::WaitFrames(1);
  // Waits are sums of frame steps; the slack keeps 0.5 s from missing thirty frames of 1/60.
  if (eng::Time::RealTime() + kDueSlack < due)
    co_await eng::WaitUntil([due] { return eng::Time::RealTime() + kDueSlack >= due; });
  method();
}

}  // namespace qp

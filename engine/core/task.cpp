/*
 * Connects the co_await wait types to the scheduler. The scene sets the current TaskWait before
 * resuming a task; when the task reaches a wait, await_suspend writes the kind and its deadline or
 * condition into that record, and the scene reads it on later passes.
 */
#include "engine/core/task.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace eng {
namespace {
thread_local TaskWait* t_current = nullptr;

TaskWait& Current(std::coroutine_handle<> h) {
  ENG_ASSERT(t_current != nullptr, "co_await a wait only inside a Task started with Component::StartTask");
  // The handle may belong to a nested child task, so the scheduler resumes the innermost coroutine
  // directly.
  t_current->resume = h;
  t_current->condition = nullptr;
  return *t_current;
}
}  // namespace

TaskWait* CurrentTaskWait() { return t_current; }
void SetCurrentTaskWait(TaskWait* wait) { t_current = wait; }

#if !ENG_TASK_SYMMETRIC_TRANSFER
void ResumeTaskParent(std::coroutine_handle<> parent) noexcept { parent.resume(); }
#endif

void Task::promise_type::unhandled_exception() {
  LogError("task", "a task threw an exception; the game does not use exceptions across tasks");
  std::terminate();
}

void WaitFrames::await_suspend(std::coroutine_handle<> h) const {
  TaskWait& w = Current(h);
  w.kind = TaskWait::Kind::Frames;
  // At least one frame: at frame 10, both 0 and 1 give 11.
  w.frame = Time::FrameCount() + (frames < 1 ? 1 : frames);
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
  TaskWait& w = Current(h);
  w.kind = TaskWait::Kind::GameSeconds;
  w.until = Time::GameTime() + seconds;
}

void WaitRealSeconds::await_suspend(std::coroutine_handle<> h) const {
  TaskWait& w = Current(h);
  w.kind = TaskWait::Kind::RealSeconds;
  w.until = Time::RealTime() + seconds;
}

void WaitUntil::await_suspend(std::coroutine_handle<> h) const {
  TaskWait& w = Current(h);
  w.kind = TaskWait::Kind::Until;
  w.condition = condition;
}

}  // namespace eng

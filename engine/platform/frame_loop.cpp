/*
 * Plain blocking loops on the caller's stack; a failed start step skips the remaining steps and
 * `then`.
 */
#include "engine/platform/frame_loop.h"

namespace eng {

void RunFrames(std::function<bool()> frame) {
  while (frame()) {
  }
}

bool RunStartSteps(std::vector<StartStep> steps, std::function<void()> then) {
  for (StartStep& step : steps)
    for (StepResult r = step.run(); r != StepResult::Done; r = step.run())
      if (r == StepResult::Failed) return false;
  then();
  return true;
}

}  // namespace eng

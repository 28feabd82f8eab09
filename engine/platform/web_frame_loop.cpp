// The browser's frames: one call a display refresh, from requestAnimationFrame, and before them
// the start's steps, each in a task of its own (a timer), so that no one task holds the page
// for the whole start. Leaving the caller by Emscripten's "unwind" keeps its stack in place
// for the frames that follow. Each frame's main-thread time goes to the page (web/pre.js keeps
// it for frameStats()).
#include <emscripten/emscripten.h>

#include "engine/platform/frame_loop.h"

EM_JS(void, qp_frame_done, (double startMs, double ms), {
  if (Module["qpFrame"]) Module["qpFrame"](startMs, ms);
});
EM_JS(void, qp_mark_step, (const char* name), { performance.mark("qp-step-" + UTF8ToString(name)); });

namespace eng {
namespace {

std::function<bool()> g_frame;
std::vector<StartStep> g_steps;
size_t g_nextStep = 0;
std::function<void()> g_afterSteps;

void OneFrame() {
  const double start = emscripten_get_now();
  const bool more = g_frame();
  qp_frame_done(start, emscripten_get_now() - start);
  if (!more) emscripten_cancel_main_loop();
}

// One step, in a task of its own: timers and the page's input and drawing go between them.
void NextStep(void*) {
  if (g_nextStep < g_steps.size()) {
    StartStep& step = g_steps[g_nextStep];
    qp_mark_step(step.name.c_str());
    const StepResult r = step.run();
    if (r == StepResult::Failed) return;
    if (r == StepResult::Done) ++g_nextStep;
    emscripten_async_call(&NextStep, nullptr, 0);
    return;
  }
  g_steps.clear();
  qp_mark_step("frames");
  std::function<void()> then = std::move(g_afterSteps);
  then();
}

}  // namespace

bool RunStartSteps(std::vector<StartStep> steps, std::function<void()> then) {
  g_steps = std::move(steps);
  g_nextStep = 0;
  g_afterSteps = std::move(then);
  emscripten_async_call(&NextStep, nullptr, 0);
  emscripten_exit_with_live_runtime();
  return true;
}

void RunFrames(std::function<bool()> frame) {
  if (EM_ASM_INT({ return typeof window == "undefined" ? 1 : 0; })) {
    while (frame()) {
    }
    return;
  }
  g_frame = std::move(frame);
  emscripten_set_main_loop(&OneFrame, 0, /*simulate_infinite_loop=*/1);
}

}  // namespace eng

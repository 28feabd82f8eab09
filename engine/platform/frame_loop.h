// Drives the app's frames: calls the frame function once a frame until it returns false. On
// desktops and in the headless harness a plain loop that returns when the function stops it.
// In the browser each call comes from the page's animation frame (emscripten_set_main_loop)
// and RunFrames never returns to its caller: the caller's stack stays as it was, so the frame
// function may keep using the caller's locals. Called once, by the app.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

void RunFrames(std::function<bool()> frame);

// One step of a long start: a name (the page marks "qp-step-" + name on its timeline) and the
// work, which says whether it is done, wants to run again (a long piece of work taken in
// slices), or stopped the start (having said why).
enum class StepResult { Done, Again, Failed };
struct StartStep {
  std::string name;
  std::function<StepResult()> run;
};
// Runs the steps in order, then `then`. On desktops and in the harness one after the other
// at once, returning whether every step went through. In the browser each step runs in a task
// of its own, so the page draws and answers between them; it never returns to its caller,
// whose stack stays as it was (like RunFrames). Called once, by the app.
bool RunStartSteps(std::vector<StartStep> steps, std::function<void()> then);

}  // namespace eng

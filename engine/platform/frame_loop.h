// Drives the app's frames: calls the frame function once a frame until it returns false. On
// desktops and in the headless harness a plain loop that returns when the function stops it.
// In the browser each call comes from the page's animation frame (emscripten_set_main_loop)
// and RunFrames never returns to its caller: the caller's stack stays as it was, so the frame
// function may keep using the caller's locals. Called once, by the app.
#pragma once
#include <functional>

namespace eng {

void RunFrames(std::function<bool()> frame);

}  // namespace eng

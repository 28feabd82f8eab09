// The browser's frames: one call a display refresh, from requestAnimationFrame. Leaving the
// caller by Emscripten's "unwind" keeps its stack in place for the frames that follow.
#include <emscripten/emscripten.h>

#include "engine/platform/frame_loop.h"

namespace eng {
namespace {

std::function<bool()> g_frame;

void OneFrame() {
  if (!g_frame()) emscripten_cancel_main_loop();
}

}  // namespace

void RunFrames(std::function<bool()> frame) {
  g_frame = std::move(frame);
  emscripten_set_main_loop(&OneFrame, 0, /*simulate_infinite_loop=*/1);
}

}  // namespace eng

// The browser's frames: one call a display refresh, from requestAnimationFrame. Leaving the
// caller by Emscripten's "unwind" keeps its stack in place for the frames that follow. Each
// frame's main-thread time goes to the page (web/pre.js keeps it for frameStats()).
#include <emscripten/emscripten.h>

#include "engine/platform/frame_loop.h"

EM_JS(void, qp_frame_done, (double startMs, double ms), {
  if (Module["qpFrame"]) Module["qpFrame"](startMs, ms);
});

namespace eng {
namespace {

std::function<bool()> g_frame;

void OneFrame() {
  const double start = emscripten_get_now();
  const bool more = g_frame();
  qp_frame_done(start, emscripten_get_now() - start);
  if (!more) emscripten_cancel_main_loop();
}

}  // namespace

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

/*
 * Calls the frame function back to back, without any pacing here.
 */
#include "engine/platform/frame_loop.h"

namespace eng {

void RunFrames(std::function<bool()> frame) {
  while (frame()) {
  }
}

}  // namespace eng

/*
 * Advances real time by the given seconds and game time by the same amount times the scale, once
 * per call.
 */
#include "engine/core/time.h"

namespace eng {

void Time::Advance(float realSeconds) {
  s_unscaledDelta = realSeconds;
  s_deltaTime = realSeconds * s_timeScale;
  s_realTime += realSeconds;
  s_gameTime += s_deltaTime;
  ++s_frameCount;
}

void Time::Reset() {
  s_gameTime = s_realTime = 0;
  s_deltaTime = s_unscaledDelta = 0;
  s_timeScale = 1;
  s_frameCount = 0;
  s_inFixedStep = false;
}

}  // namespace eng

// The frame clock: game time (scaled), real time (unscaled), frame delta and the fixed step.
// The main loop advances it once a frame; everything else only reads it.
#pragma once
#include <cstdint>

namespace eng {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  static double GameTime() { return s_gameTime; }   // seconds of scaled game time
  static double RealTime() { return s_realTime; }   // seconds of unscaled time since start
  static float DeltaTime() { return s_deltaTime; }  // scaled seconds of this frame
  static float UnscaledDeltaTime() { return s_unscaledDelta; }
  static float FixedDeltaTime() { return kFixedDeltaTime; }
  static float TimeScale() { return s_timeScale; }
  static void SetTimeScale(float scale) { s_timeScale = scale < 0 ? 0 : scale; }
  static int64_t FrameCount() { return s_frameCount; }
  static bool InFixedStep() { return s_inFixedStep; }

  // Main loop only (and tests that drive time by hand).
  static void Advance(float realSeconds);
  static void SetInFixedStep(bool v) { s_inFixedStep = v; }
  static void Reset();

 private:
  static inline double s_gameTime = 0;
  static inline double s_realTime = 0;
  static inline float s_deltaTime = 0;
  static inline float s_unscaledDelta = 0;
  static inline float s_timeScale = 1;
  static inline int64_t s_frameCount = 0;
  static inline bool s_inFixedStep = false;
};

}  // namespace eng

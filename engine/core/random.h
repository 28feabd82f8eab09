// The shared seeded random generator (xorshift128). One stream for the whole game, so a run
// with the same seed and script repeats exactly. Its state can be saved and restored.
#pragma once
#include <array>
#include <cstdint>

namespace eng {

class Random {
 public:
  using State = std::array<uint32_t, 4>;

  static void InitState(uint32_t seed);
  // Integer in [a, b): b is excluded; returns a when b <= a.
  static int Range(int a, int b);
  // Real in [a, b]: both ends included.
  static float Range(float a, float b);
  // Real in [0, 1], both ends included.
  static float Value();
  static uint32_t NextU32();

  static State GetState() { return s_state; }
  static void SetState(const State& state) { s_state = state; }

 private:
  static inline State s_state = {123456789u, 362436069u, 521288629u, 88675123u};
};

}  // namespace eng

#include "engine/core/random.h"

namespace eng {

void Random::InitState(uint32_t seed) {
  // Spread the seed over the four words the usual way (a linear congruential fill),
  // so neighbouring seeds give unrelated streams and no word is zero.
  uint32_t s = seed;
  for (auto& w : s_state) {
    s = 1812433253u * (s ^ (s >> 30)) + 1u;
    w = s;
  }
  if ((s_state[0] | s_state[1] | s_state[2] | s_state[3]) == 0) s_state[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t t = s_state[0] ^ (s_state[0] << 11);
  s_state[0] = s_state[1];
  s_state[1] = s_state[2];
  s_state[2] = s_state[3];
  s_state[3] = s_state[3] ^ (s_state[3] >> 19) ^ t ^ (t >> 8);
  return s_state[3];
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
  return int(int64_t(a) + int64_t(NextU32() % span));
}

float Random::Value() { return float(NextU32() & 0x7FFFFFu) / float(0x7FFFFFu); }

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

}  // namespace eng

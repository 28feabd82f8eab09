// Stored dates: the tick text and the older culture-independent form. A parsed value must be a
// valid date whose tick text reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/services/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t ticks = 0;
  if (eng::ParseTicks(text, ticks)) {
    int64_t again = 0;
    if (!eng::ParseTicks(eng::TicksToText(ticks), again) || again != ticks) __builtin_trap();
  }
  eng::DateTime dt;
  if (eng::DateTime::ParseInvariant(text, dt)) {
    eng::DateTime back;
    if (!eng::DateTime::FromTicks(dt.Ticks(), back) || back != dt) __builtin_trap();
    if (dt.Month() < 1 || dt.Month() > 12 || dt.Day() < 1 || dt.Day() > 31) __builtin_trap();
  }
  if (eng::DateTime::ParseIso(text, dt)) {
    eng::DateTime again;
    if (!eng::DateTime::ParseIso(dt.ToIso(), again) || again != dt) __builtin_trap();
  }
  return 0;
}

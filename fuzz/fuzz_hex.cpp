// HexToColor: any text gives a colour with every channel in [0, 1].
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/hex_color.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser silences logging once, on the first input.
  static bool quiet = (eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  const eng::Color c = qp::HexToColor(std::string_view(reinterpret_cast<const char*>(data), size));
  // The range check is negated so that a NaN channel, which fails both comparisons, traps too.
  for (float v : {c.r, c.g, c.b, c.a})
    if (!(v >= 0.0f && v <= 1.0f)) __builtin_trap();
  return 0;
}

#include <emscripten.h>

#include "engine/ui/unicode_line_breaks.h"

// The page loads line_breaker.js (web/line_breaker.js, the npm package linebreak bundled at
// build time) before the program; it writes 1 (may end) or 2 (must end) into out[i] when a
// line may end before code point i.
EM_JS(void, qp_js_line_breaks, (const char32_t* cps, int count, unsigned char* out),
      { qpLineBreaks(HEAPU32.subarray(cps >> 2, (cps >> 2) + count), HEAPU8.subarray(out, out + count)); });

namespace eng {

std::vector<LineBreak> UnicodeLineBreaks(const char32_t* cps, size_t count) {
  std::vector<unsigned char> marks(count, 0);
  if (count > 1) qp_js_line_breaks(cps, static_cast<int>(count), marks.data());
  std::vector<LineBreak> before(count, LineBreak::None);
  for (size_t i = 1; i < count; ++i) {
    if (marks[i] == 2)
      before[i] = LineBreak::Mandatory;
    else if (marks[i] == 1)
      before[i] = LineBreak::Allowed;
  }
  return before;
}

}  // namespace eng

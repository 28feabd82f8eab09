/*
 * Asks libunibreak where a line may end after each code point and converts that to breaks before
 * each one.
 */
#include "engine/ui/unicode_line_breaks.h"

#include <linebreak.h>

#include <mutex>

namespace eng {

std::vector<LineBreak> UnicodeLineBreaks(const char32_t* cps, size_t count) {
  static std::once_flag once;
  std::call_once(once, [] { init_linebreak(); });
  std::vector<char> after(count);
  static_assert(sizeof(utf32_t) == sizeof(char32_t));
  set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(cps), count, "", after.data());
  std::vector<LineBreak> before(count, LineBreak::None);
  // In "a b" the mark after the space, after[1], becomes before[2]; the last code point's mark is
  // dropped.
  for (size_t i = 1; i < count; ++i) {
    if (after[i - 1] == LINEBREAK_MUSTBREAK)
      before[i] = LineBreak::Mandatory;
    else if (after[i - 1] == LINEBREAK_ALLOWBREAK)
      before[i] = LineBreak::Allowed;
  }
  return before;
}

}  // namespace eng

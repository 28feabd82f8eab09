// Where a line of text may end: the Unicode line-breaking algorithm (libunibreak natively, the
// npm package linebreak in the page; see unicode_line_breaks.h), with two choices of ours on
// top, the same in both builds: Korean keeps its words whole (it is written with spaces, so
// lines break at them, never between two Hangul syllables), and a line never starts with the
// prolonged-sound mark or a small kana (strict Japanese). Thai and other scripts without spaces
// break only where the text marks a word edge with a zero-width space (the content is marked
// once, see tools/mark-word-breaks.py). Used by the text shaper and by the layout tests.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace eng {

enum class LineBreak : uint8_t { None, Allowed, Mandatory };

// breaks[i] tells whether a line may end before code point i (breaks[0] is always None).
std::vector<LineBreak> FindLineBreaks(const char32_t* cps, size_t count);
// The same for UTF-8 text, indexed by code point.
std::vector<LineBreak> FindLineBreaks(std::string_view utf8);

}  // namespace eng

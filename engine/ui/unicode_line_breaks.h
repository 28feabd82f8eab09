// The Unicode line-breaking algorithm alone, without our rules on top: one small function per
// build, libunibreak in the native one (unicode_line_breaks.cpp), the page's bundled npm
// package linebreak in the browser (web_unicode_line_breaks.cpp). Only FindLineBreaks calls it.
#pragma once
#include <cstddef>
#include <vector>

#include "engine/ui/line_breaks.h"

namespace eng {

// breaks[i] tells whether a line may end before code point i (breaks[0] is always None).
std::vector<LineBreak> UnicodeLineBreaks(const char32_t* cps, size_t count);

}  // namespace eng

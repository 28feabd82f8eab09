// Colour texts of the designer files ("#FF8000", "0xFF800080", "2BC0E4"): every "0x" and "#"
// is dropped, then three or four hexadecimal byte pairs give red, green, blue and alpha.
// Bad text never throws: it reads as kHexFallbackColor, a loud magenta a designer will notice.
#pragma once
#include <optional>
#include <string_view>

#include "engine/core/math.h"

namespace qp {

inline constexpr eng::Color kHexFallbackColor{1, 0, 1, 1};

// The colour, or nothing when the text (outer white space trimmed, "0x" and "#" removed) is
// not 6 or 8 characters of byte pairs. Each pair may carry white space around its digits, as
// in "F " for 0x0F. Alpha is 255 unless 8 characters are given.
std::optional<eng::Color> ParseHexColor(std::string_view text);

// ParseHexColor, or kHexFallbackColor with one "color" log line.
eng::Color HexToColor(std::string_view text);

}  // namespace qp

/*
 * Turns designer text into a colour in three stages: strip outer white space and markers, check
 * the length, then read two characters per channel. ParseHexColor reports failure as an empty
 * optional, which HexToColor turns into a logged fallback.
 */
#include "base/hex_color.h"

#include <string>

#include "engine/core/log.h"

namespace qp {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string RemoveAll(std::string text, std::string_view what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

// One channel from a two-character pair; white space may stand around one or two digits.
std::optional<float> ReadByte(std::string_view pair) {
  pair = Trim(pair);
  if (pair.empty()) return std::nullopt;
  int value = 0;
  for (char c : pair) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // ParseHexColor passes two characters at a time, so the value cannot exceed 255: "80" gives 8
    // * 16 + 0 = 128.
    value = value * 16 + d;
  }
  return static_cast<float>(value) / 255.0f;
}

}  // namespace

std::optional<eng::Color> ParseHexColor(std::string_view text) {
  const std::string digits = RemoveAll(RemoveAll(std::string(Trim(text)), "0x"), "#");
  // Trimming came before the markers were dropped, so "# FF8000" still holds its inner space,
  // counts 7 characters and is refused.
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  const std::string_view view(digits);
  // Six digits fill only the first three channels and leave alpha at 1.
  float channel[4] = {0, 0, 0, 1};
  for (size_t k = 0; k < digits.size() / 2; ++k) {
    auto byte = ReadByte(view.substr(2 * k, 2));
    if (!byte) return std::nullopt;
    channel[k] = *byte;
  }
  return eng::Color(channel[0], channel[1], channel[2], channel[3]);
}

eng::Color HexToColor(std::string_view text) {
  if (auto c = ParseHexColor(text)) return *c;
  // Designer text may be anything; keep the log line short.
  eng::LogWarning("color", "\"" + std::string(text.substr(0, 32)) + "\" is not a hex colour, using magenta");
  return kHexFallbackColor;
}

}  // namespace qp

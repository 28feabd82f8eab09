/*
 * Takes the break marks of the Unicode algorithm and withdraws some of them, first between Hangul,
 * then before Japanese starters. The two passes only turn Allowed into None, so mandatory breaks
 * survive and their order does not matter.
 */
#include "engine/ui/line_breaks.h"

#include "engine/ui/unicode_line_breaks.h"
#include "engine/ui/utf8.h"

namespace eng {

namespace {

bool IsHangul(char32_t c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

// Conditional Japanese starters: the library's default puts them with the ideographs.
bool IsJapaneseStarter(char32_t c) {
  static constexpr std::u32string_view kStarters =
      U"ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ々〻ｧｨｩｪｫｬｭｮｯｰ";
  return kStarters.find(c) != std::u32string_view::npos;
}

// Starts at 1 because it looks at the code point before the break. In "한국 사람" the break before
// index 3 stays, since index 2 is a space; one before index 1 would go.
void KeepKoreanWords(const char32_t* cps, std::vector<LineBreak>& breaks) {
  for (size_t i = 1; i < breaks.size(); ++i)
    if (breaks[i] == LineBreak::Allowed && IsHangul(cps[i - 1]) && IsHangul(cps[i])) breaks[i] = LineBreak::None;
}

void KeepJapaneseStarters(const char32_t* cps, std::vector<LineBreak>& breaks) {
  for (size_t i = 1; i < breaks.size(); ++i)
    if (breaks[i] == LineBreak::Allowed && IsJapaneseStarter(cps[i])) breaks[i] = LineBreak::None;
}

}  // namespace

std::vector<LineBreak> FindLineBreaks(const char32_t* cps, size_t count) {
  std::vector<LineBreak> breaks = UnicodeLineBreaks(cps, count);
  KeepKoreanWords(cps, breaks);
  KeepJapaneseStarters(cps, breaks);
  return breaks;
}

std::vector<LineBreak> FindLineBreaks(std::string_view utf8) {
  std::vector<char32_t> cps;
  // The null argument skips the byte offsets: the result is indexed by code point.
  DecodeUtf8(utf8, cps, nullptr);
  return FindLineBreaks(cps.data(), cps.size());
}

}  // namespace eng

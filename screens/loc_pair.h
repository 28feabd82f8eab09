// One key of the scene-wide translation dictionary with its translation entries, and the rule
// by which an entry ("RU:Текст", "zh-CN:文本") is matched to a device language code. Plain
// record: LocTable builds the pairs from content/localization, SimpleLocProc owns them, and
// SimpleLocalization uses the same matching for the entries of one text widget.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

struct LocPair {
  std::string m_key;                // the English text the screens pass
  std::vector<std::string> m_locs;  // "CODE:text" entries, first match wins

  // The text of the first entry for `loc` (any letter case), else m_key.
  std::string FindTranslate(std::string_view loc) const;
  // Turns every backslash + 'n' in the key and the entries into a line break.
  void CheckNewLine();
};

// The text of `entry` when it is a valid entry for `code`: its first colon at position 2 or
// later splits code from text, the text is not empty, and the codes agree ignoring case.
std::optional<std::string_view> MatchLocEntry(std::string_view entry, std::string_view code);

// The text of the first entry of `locs` that matches `code`; nothing when none does.
std::optional<std::string> FindLocEntry(const std::vector<std::string>& locs, std::string_view code);

// The code of the English entries ("EN", any letter case): the text every key falls back to.
bool IsEnglishCode(std::string_view code);

// Every two-character sequence backslash + 'n' replaced by '\n'.
std::string ReplaceNewLineEscapes(std::string_view text);

}  // namespace qp

/*
 * Looks up a translation in a list of "code:text" entries, comparing codes without regard to
 * letter case, and turns written-out newline escapes into real line breaks.
 */
#include "screens/loc_pair.h"

#include <cctype>

namespace qp {
namespace {

bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::optional<std::string_view> MatchLocEntry(std::string_view entry, std::string_view code) {
  // A colon at 0 or 1 cannot end a code ("a:b" is no entry), so the search starts at 2.
  const size_t colon = entry.find(':', 2);
  // An entry with nothing after its colon is no match, so "EN:" lets the search go on to later
  // entries. Further colons belong to the text: "EN:Time: 5" gives "Time: 5".
  if (colon == std::string_view::npos || colon + 1 >= entry.size()) return std::nullopt;
  if (!SameCode(entry.substr(0, colon), code)) return std::nullopt;
  return entry.substr(colon + 1);
}

// The first match wins. Its text is copied because MatchLocEntry returns only a view into the
// entry.
std::optional<std::string> FindLocEntry(const std::vector<std::string>& locs, std::string_view code) {
  for (const std::string& entry : locs)
    if (auto text = MatchLocEntry(entry, code)) return std::string(*text);
  return std::nullopt;
}

bool IsEnglishCode(std::string_view code) { return SameCode(code, "EN"); }

std::string ReplaceNewLineEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end, or before any character but n, stays as it is.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string LocPair::FindTranslate(std::string_view loc) const {
  if (auto text = FindLocEntry(m_locs, loc)) return *text;
  return m_key;
}

void LocPair::CheckNewLine() {
  m_key = ReplaceNewLineEscapes(m_key);
  for (std::string& entry : m_locs) entry = ReplaceNewLineEscapes(entry);
}

}  // namespace qp

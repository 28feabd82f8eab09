/*
 * Turns a locale string into a language in up to three steps: the environment lookup chooses the
 * string, ParseLocale splits it into code, script and region, and LanguageFromLocale looks the
 * code up in a table. Script and region affect the result only for Chinese; elsewhere the code
 * alone decides. A separate pair of functions converts between a language and its English name
 * through one array indexed by the enum's value. The tables are constant, so no call depends on an
 * earlier one.
 */
#include "engine/platform/system_language.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

namespace eng {
namespace {

// Indexed by enumerator value, so the order must match the enum: Afrikaans is 0, ChineseSimplified
// 40, Unknown 42. A missing entry would still compile and leave a null pointer at the end, which
// the name lookup would then read.
constexpr std::array<const char*, kSystemLanguageCount> kNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",
};

// ISO 639 codes (two- and three-letter, with the old ones some systems still report).
const std::unordered_map<std::string, SystemLanguage>& CodeTable() {
  using L = SystemLanguage;
  // Built on the first call and shared afterwards. Keys must be lower case, because ParseLocale
  // lowers the code before the lookup. Several codes may share a language ("iw" and "he"), but
  // just some languages have a three-letter key: "deu" is found, "ita" gives Unknown.
  static const std::unordered_map<std::string, SystemLanguage> table = {
      {"af", L::Afrikaans},     {"ar", L::Arabic},        {"eu", L::Basque},        {"be", L::Belarusian},
      {"bg", L::Bulgarian},     {"ca", L::Catalan},       {"zh", L::Chinese},       {"cs", L::Czech},
      {"da", L::Danish},        {"nl", L::Dutch},         {"en", L::English},       {"et", L::Estonian},
      {"fo", L::Faroese},       {"fi", L::Finnish},       {"fr", L::French},        {"de", L::German},
      {"el", L::Greek},         {"he", L::Hebrew},        {"iw", L::Hebrew},        {"hu", L::Hungarian},
      {"is", L::Icelandic},     {"id", L::Indonesian},    {"in", L::Indonesian},    {"it", L::Italian},
      {"ja", L::Japanese},      {"ko", L::Korean},        {"lv", L::Latvian},       {"lt", L::Lithuanian},
      {"no", L::Norwegian},     {"nb", L::Norwegian},     {"nn", L::Norwegian},     {"pl", L::Polish},
      {"pt", L::Portuguese},    {"ro", L::Romanian},      {"mo", L::Romanian},      {"ru", L::Russian},
      {"sh", L::SerboCroatian}, {"sr", L::SerboCroatian}, {"hr", L::SerboCroatian}, {"bs", L::SerboCroatian},
      {"sk", L::Slovak},        {"sl", L::Slovenian},     {"es", L::Spanish},       {"sv", L::Swedish},
      {"th", L::Thai},          {"tr", L::Turkish},       {"uk", L::Ukrainian},     {"vi", L::Vietnamese},
      {"afr", L::Afrikaans},    {"ara", L::Arabic},       {"eng", L::English},      {"zho", L::Chinese},
      {"rus", L::Russian},      {"deu", L::German},       {"fra", L::French},       {"spa", L::Spanish},
      {"por", L::Portuguese},   {"jpn", L::Japanese},     {"kor", L::Korean},
  };
  return table;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower on a negative char, as a non-ASCII byte can be, is undefined.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool AllAlpha(std::string_view s) {
  // True for empty text as well, so callers test the length too.
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

const char* LanguageName(SystemLanguage language) {
  int i = int(language);
  // The range check covers integers cast to the enum from outside, which would otherwise index
  // past the array.
  return i >= 0 && i < kSystemLanguageCount ? kNames[size_t(i)] : "Unknown";
}

std::optional<SystemLanguage> LanguageFromName(std::string_view name) {
  // Separators are dropped from the input alone, as the stored names have none: "Serbo-Croatian"
  // becomes "serbocroatian" and matches entry 31. The text "Unknown" matches its own entry, so it
  // returns a value, while an empty name returns nullopt.
  std::string key;
  for (char c : name)
    if (c != ' ' && c != '-' && c != '_') key += char(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; i < kSystemLanguageCount; ++i)
    if (Lower(kNames[size_t(i)]) == key) return SystemLanguage(i);
  return std::nullopt;
}

LocaleInfo ParseLocale(std::string_view text) {
  LocaleInfo out;
  std::string_view modifier;
  // The modifier is cut off before the codeset because it comes last: "sr_RS.UTF-8@latin" gives
  // "latin" and then "sr_RS". Cutting at the dot first would lose the modifier.
  if (size_t at = text.find('@'); at != std::string_view::npos) {
    modifier = text.substr(at + 1);
    text = text.substr(0, at);
  }
  if (size_t dot = text.find('.'); dot != std::string_view::npos) text = text.substr(0, dot);
  // These names have one and five letters, so the length check on the code below would reject
  // them. The match is case-sensitive, and "C.UTF-8" has already become "C" here.
  if (text == "C" || text == "POSIX") {
    out.code = Lower(text);
    return out;
  }

  size_t start = 0;
  // Allowing start to equal the size lets empty text reach the code check and fail there; in "ru_"
  // the empty last piece is just ignored.
  for (int part = 0; start <= text.size(); ++part) {
    size_t end = text.find_first_of("_-", start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == 0) {
      if (piece.size() < 2 || piece.size() > 3 || !AllAlpha(piece)) return {};
      out.code = Lower(piece);
    } else if (piece.size() == 4 && AllAlpha(piece) && out.script.empty() && out.region.empty()) {
      // A script counts only ahead of the region, and the first one wins.
      out.script = Lower(piece);
      // Title case is needed because LanguageFromLocale compares with "Hans" and "Hant" exactly.
      out.script[0] = char(std::toupper(static_cast<unsigned char>(out.script[0])));
    } else if (((piece.size() == 2 && AllAlpha(piece)) || (piece.size() == 3 && AllDigits(piece))) &&
               out.region.empty()) {
      // Two letters or three digits, as in "es-419". Pieces that fit neither form are skipped, so
      // "zh-yue-HK" still gets region HK.
      for (char c : piece) out.region += char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // glibc writes the script as a modifier ("sr_RS@latin").
  if (out.script.empty() && modifier == "latin") out.script = "Latn";
  return out;
}

SystemLanguage LanguageFromLocale(const LocaleInfo& locale) {
  if (locale.code == "c" || locale.code == "posix") return SystemLanguage::English;
  // An empty code from a failed parse has no key here and so ends as Unknown.
  auto it = CodeTable().find(locale.code);
  if (it == CodeTable().end()) return SystemLanguage::Unknown;
  if (it->second != SystemLanguage::Chinese) return it->second;
  // The script says it outright; otherwise the region tells which characters are in use.
  if (locale.script == "Hans") return SystemLanguage::ChineseSimplified;
  if (locale.script == "Hant") return SystemLanguage::ChineseTraditional;
  // Reached only without a deciding script, so "zh-Hans-TW" is already Simplified, while "zh-HK"
  // becomes Traditional and a bare "zh" stays Chinese.
  const std::string& r = locale.region;
  if (r == "CN" || r == "SG" || r == "MY") return SystemLanguage::ChineseSimplified;
  if (r == "TW" || r == "HK" || r == "MO") return SystemLanguage::ChineseTraditional;
  return SystemLanguage::Chinese;
}

std::string MessagesLocaleFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  auto value = [&](const char* name) -> std::string_view {
    const char* v = getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = value(name);
    // A variable set to an empty string counts as unset, and the search goes on.
    if (!locale.empty()) break;
  }
  // Without the codeset, "C.UTF-8" is recognised as "C" too.
  std::string_view base = locale.substr(0, locale.find('.'));
  // gettext ignores LANGUAGE when messages are not localized at all.
  if (!locale.empty() && base != "C" && base != "POSIX") {
    std::string_view list = value("LANGUAGE");
    while (!list.empty()) {
      size_t colon = list.find(':');
      std::string_view first = list.substr(0, colon);
      // Empty entries are passed over: ":de:en" gives "de". A list of nothing but colons falls
      // back to the locale found above.
      if (!first.empty()) return std::string(first);
      if (colon == std::string_view::npos) break;
      list = list.substr(colon + 1);
    }
  }
  return std::string(locale);
}

}  // namespace eng

// The device's system language: the 42 languages the translation lists know (plus Unknown),
// numbered as the game's language-code table expects, and how a POSIX or BCP 47 locale
// ("ru_RU.UTF-8", "zh-Hans-CN") maps to one. Pure functions; DeviceInfo holds the result.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Unknown,
};
constexpr int kSystemLanguageCount = int(SystemLanguage::Unknown) + 1;

// The English name without spaces: "ChineseSimplified", "SerboCroatian", "Unknown".
const char* LanguageName(SystemLanguage language);
// Reads a name back, ignoring case, spaces, '-' and '_' ("Serbo-Croatian", "chinese simplified").
std::optional<SystemLanguage> LanguageFromName(std::string_view name);

struct LocaleInfo {
  std::string code;    // language, lower case: "ru", "zh", "pt"
  std::string region;  // upper case: "RU", "CN", "BR"; may be empty
  std::string script;  // title case: "Hans", "Hant", "Latn"; may be empty
};

// "ru_RU.UTF-8" -> {ru, RU}; "zh-Hant-TW" -> {zh, TW, Hant}; "sr_RS@latin" -> {sr, RS, Latn};
// an empty or malformed text gives an empty code.
LocaleInfo ParseLocale(std::string_view text);
// Unknown for an empty code or a language outside the table; "C" and "POSIX" are English.
SystemLanguage LanguageFromLocale(const LocaleInfo& locale);

// The locale the user's messages are in, by the gettext rules: the first entry of LANGUAGE
// (unless the locale is "C"), else the first set of LC_ALL, LC_MESSAGES and LANG. getenv is
// a parameter so tests can give their own environment.
std::string MessagesLocaleFromEnvironment(const std::function<const char*(const char*)>& getenv);

}  // namespace eng

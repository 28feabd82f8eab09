/*
 * Derives the locale text with which the popup's language is looked up. DeviceConsentLocale
 * prefers the device's own locale, which can carry a region, but uses it only when it maps to the
 * language the device reports. Otherwise the fixed table in SystemLanguageLocale answers. Both
 * paths give lower-case text, the first through ConsentLocaleIso and the second by its literals.
 */
#include "consent/consent_locale.h"

#include "consent/user_consent_localization.h"

namespace qp {

std::string SystemLanguageLocale(eng::SystemLanguage language) {
  using L = eng::SystemLanguage;
  switch (language) {
    case L::Afrikaans:
      return "af";
    case L::Arabic:
      return "ar";
    case L::Basque:
      return "eu";
    case L::Belarusian:
      return "be";
    case L::Bulgarian:
      return "bg";
    case L::Catalan:
      return "ca";
    case L::Chinese:
      return "zh-cn";
    case L::Czech:
      return "cs";
    case L::Danish:
      return "da";
    case L::Dutch:
      return "nl";
    case L::English:
      return "en-us";
    case L::Estonian:
      return "et";
    case L::Faroese:
      return "fo";
    case L::Finnish:
      return "fi";
    case L::French:
      return "fr";
    case L::German:
      return "de";
    case L::Greek:
      return "el";
    case L::Hebrew:
      // The older code, which is also what ConsentLocaleIso makes of "he", so both paths agree;
      // Indonesian "in" below follows the same rule.
      return "iw-il";
    case L::Hungarian:
      return "hu";
    case L::Icelandic:
      return "is";
    case L::Indonesian:
      return "in";
    case L::Italian:
      return "it";
    case L::Japanese:
      return "ja";
    case L::Korean:
      return "ko";
    case L::Latvian:
      return "lv";
    case L::Lithuanian:
      return "lt";
    case L::Norwegian:
      return "nb";
    case L::Polish:
      return "pl";
    case L::Portuguese:
      return "pt";
    case L::Romanian:
      return "ro";
    case L::Russian:
      return "ru";
    case L::SerboCroatian:
      return "sr";
    case L::Slovak:
      return "sk";
    case L::Slovenian:
      return "sl";
    case L::Spanish:
      return "es";
    case L::Swedish:
      return "sv";
    case L::Thai:
      return "th";
    case L::Turkish:
      return "tr";
    case L::Ukrainian:
      return "uk";
    case L::Vietnamese:
      return "vi";
    case L::ChineseSimplified:
      return "zh-cn";
    case L::ChineseTraditional:
      return "zh-tw";
    case L::Unknown:
      return "";
  }
  return "";
}

std::string DeviceConsentLocale(const eng::DeviceInfo& device) {
  const eng::LocaleInfo& locale = device.Locale();
  // "C" and "POSIX" name no language of their own.
  if (!locale.code.empty() && locale.code != "c" && locale.code != "posix") {
    const eng::SystemLanguage fromLocale = eng::LanguageFromLocale(locale);
    // With locale code "fr" and device language German the two differ, so the table below answers
    // "de". Two Unknowns are equal and let the locale's own code through.
    if (fromLocale == device.Language()) {
      // Chinese locales often carry only the script ("zh-Hant"): give them their usual region.
      std::string region = locale.region;
      // Code "zh" with script "Hant" and no region ends as "zh-tw"; a region that is already there
      // is kept.
      if (region.empty() && locale.script == "Hant") region = "TW";
      if (region.empty() && locale.script == "Hans") region = "CN";
      return ConsentLocaleIso(locale.code, region);
    }
  }
  return SystemLanguageLocale(device.Language());
}

}  // namespace qp

// The popup's texts, the content asset "UserConsentLocalization"
// (content/consent/UserConsentLocalization.json): one UserConsentLanguage per language, keyed by
// a locale such as "en-US", and the language chosen for this device (currentLanguage and its
// index). UserConsentManager loads it once and resolves the device locale against it.
#pragma once
#include <string>
#include <vector>

namespace qp {

struct UserConsentLanguage {
  std::string languageIso;
  std::string GDPRDescription;  // may name the company as "<companyname>"
  std::string GDPRAcceptButton;
  std::string GDPRHeader;
  std::string GDPRTermsButton;
  std::string GDPRPrivacyButton;

  static constexpr const char* PlaceholderCompany = "<companyname>";
  static constexpr const char* ArabicIso = "ar";
  static constexpr const char* ThaiIso = "th";
  static constexpr const char* HebrewIso = "iw-IL";
  static constexpr const char* HindiIso = "hi";

  // The language part of languageIso, lower case ("iw" of "iw-IL").
  std::string LanguagePart() const;
  bool IsArabic() const { return LanguagePart() == ArabicIso; }
  bool IsHebrew() const;
  bool IsThai() const { return LanguagePart() == ThaiIso; }
  bool IsHindi() const { return LanguagePart() == HindiIso; }
  bool IsRightToLeft() const { return IsArabic() || IsHebrew(); }
  // The description with the placeholder replaced by the company's name.
  std::string DescriptionFor(const std::string& companyName) const;
};

struct UserConsentLocalization {
  std::vector<UserConsentLanguage> localizations;
  std::string currentLanguage;
  int currentLanguageIndex = -1;

  static constexpr const char* EnglishIso = "en-US";

  // The entry whose languageIso equals `iso` ignoring case, else the first whose language part
  // equals iso's; -1 when neither exists.
  int FindLanguage(const std::string& iso) const;
  // Sets currentLanguage (lower case) and its index; an iso that no entry serves logs the
  // consent manager's error line and falls back to English. False on that fallback.
  bool SetLanguage(const std::string& iso);
  // The current entry (English or the first entry before SetLanguage; a blank one when empty).
  const UserConsentLanguage& Current() const;
};

// Reads the asset's JSON text. False with a reason when it is not an object with a
// "localizations" array; entries without a languageIso are skipped with a warning, missing
// texts are empty.
bool ReadUserConsentLocalization(const std::string& text, UserConsentLocalization& out, std::string& error);

// The device's locale as the popup asks for it: language + "-" + country, lower case
// ("ru-ru", "zh-tw"). Legacy language codes are used the way phones report them (Hebrew "iw",
// Indonesian "in", Norwegian "nb").
std::string ConsentLocaleIso(const std::string& language, const std::string& country);

}  // namespace qp

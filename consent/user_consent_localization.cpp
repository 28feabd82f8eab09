/*
 * Reads the popup's texts from JSON and finds the entry that fits a locale.
 * ReadUserConsentLocalization fills the list, SetLanguage picks an index in it, and Current turns
 * that index into texts. Reading does not reset the index, so SetLanguage has to follow a new
 * read.
 */
#include "consent/user_consent_localization.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace qp {
namespace {

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative char values.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Without a "-" find gives npos and substr keeps the whole text, so "ar" stays "ar".
std::string LanguagePartOf(const std::string& iso) { return Lower(iso.substr(0, iso.find('-'))); }

}  // namespace

std::string UserConsentLanguage::LanguagePart() const { return LanguagePartOf(languageIso); }

bool UserConsentLanguage::IsHebrew() const {
  const std::string part = LanguagePart();
  // Accepts the older code "iw", taken from HebrewIso, and the current "he".
  return part == LanguagePartOf(HebrewIso) || part == "he";
}

std::string UserConsentLanguage::DescriptionFor(const std::string& companyName) const {
  std::string text = GDPRDescription;
  const std::string placeholder = PlaceholderCompany;
  // The search resumes behind the inserted name, so a name that contains the placeholder cannot
  // loop forever.
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + companyName.size()))
    text.replace(at, placeholder.size(), companyName);
  return text;
}

int UserConsentLocalization::FindLanguage(const std::string& iso) const {
  // The full match is tried on the whole list first. With "pt-BR" at 0 and "pt-PT" at 1, "pt-pt"
  // gives 1, while "pt-ao" falls to the second pass and gives 0.
  const std::string wanted = Lower(iso);
  for (size_t i = 0; i < localizations.size(); ++i)
    if (Lower(localizations[i].languageIso) == wanted) return int(i);
  const std::string part = LanguagePartOf(iso);
  for (size_t i = 0; i < localizations.size(); ++i)
    if (localizations[i].LanguagePart() == part) return int(i);
  return -1;
}

bool UserConsentLocalization::SetLanguage(const std::string& iso) {
  int index = iso.empty() ? -1 : FindLanguage(iso);
  const bool found = index >= 0;
  if (!found) {
    eng::LogError("consent", "[Vell User Consent Manager] Can't find language with iso " + iso + "!");
    index = FindLanguage(EnglishIso);
  }
  // Still -1 when there is no English entry either; Current then takes the first entry or the
  // blank one.
  currentLanguageIndex = index;
  // Keeps the locale that was asked for, not the entry's: "fr-CA" served by an "fr-FR" entry
  // becomes "fr-ca".
  currentLanguage = Lower(found ? iso : EnglishIso);
  return found;
}

const UserConsentLanguage& UserConsentLocalization::Current() const {
  // Static because a reference to it is returned.
  static const UserConsentLanguage kBlank;
  // Checked again because the list is public and may have shrunk since SetLanguage.
  if (currentLanguageIndex >= 0 && size_t(currentLanguageIndex) < localizations.size())
    return localizations[size_t(currentLanguageIndex)];
  const int english = FindLanguage(EnglishIso);
  if (english >= 0) return localizations[size_t(english)];
  return localizations.empty() ? kBlank : localizations.front();
}

bool ReadUserConsentLocalization(const std::string& text, UserConsentLocalization& out, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the consent localization is not a JSON object";
    return false;
  }
  auto list = doc.find("localizations");
  if (list == doc.end() || !list->is_array()) {
    error = "the consent localization has no \"localizations\" array";
    return false;
  }
  // Cleared only after the document has passed its checks, so a failed read leaves the earlier
  // entries in place.
  out.localizations.clear();
  int skipped = 0;
  for (const auto& entry : *list) {
    auto text = [&entry](const char* key) {
      auto it = entry.find(key);
      return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (!entry.is_object() || text("languageIso").empty()) {
      ++skipped;
      continue;
    }
    UserConsentLanguage lang;
    lang.languageIso = text("languageIso");
    lang.GDPRDescription = text("GDPRDescription");
    lang.GDPRAcceptButton = text("GDPRAcceptButton");
    lang.GDPRHeader = text("GDPRHeader");
    lang.GDPRTermsButton = text("GDPRTermsButton");
    lang.GDPRPrivacyButton = text("GDPRPrivacyButton");
    out.localizations.push_back(std::move(lang));
  }
  if (skipped)
    eng::LogWarning("consent",
                    "consent localization: " + std::to_string(skipped) + " entries without a languageIso skipped");
  return true;
}

std::string ConsentLocaleIso(const std::string& language, const std::string& country) {
  std::string lang = Lower(language);
  if (lang == "he")
    lang = "iw";
  else if (lang == "id")
    lang = "in";
  else if (lang == "no")
    lang = "nb";
  if (lang.empty()) return "";
  return country.empty() ? lang : lang + "-" + Lower(country);
}

}  // namespace qp

/*
 * Swaps a text widget's scene text for its translation, and maps system languages to the codes
 * that the entries carry. OnEnable completes the entry list and calls SetLocal, which searches it
 * and writes the result to the widget. The widget's current text doubles as the look-up key, so
 * this works only while the scene text is still in place.
 */
#include "screens/simple_localization.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/device_info.h"
#include "engine/ui/ui_text.h"
#include "screens/loc_pair.h"
#include "screens/loc_report.h"
#include "screens/loc_table.h"

namespace qp {
namespace {

// By SystemLanguage value. Not all are ISO 639-1: the lists were written with BY, IW, IN, SH
// and UA, and zh-CN / zh-Hant tell the two Chinese scripts apart.
constexpr std::array<const char*, 42> kCodes = {
    "AF", "AR", "EU", "BY", "BG", "CA", "ZH", "CS", "DA", "NL", "EN", "ET", "FO",    "FI",
    "FR", "DE", "EL", "IW", "HU", "IS", "IN", "IT", "JA", "KO", "LV", "LT", "NO",    "PL",
    "PT", "RO", "RU", "SH", "SK", "SL", "ES", "SV", "TH", "TR", "UA", "VI", "zh-CN", "zh-Hant",
};
// The table is indexed by enum value, so a language added to the enum needs its code at the same
// position.
static_assert(kCodes.size() + 1 == size_t(eng::kSystemLanguageCount), "one code per language, Unknown apart");

}  // namespace

std::string SimpleLocalization::Get2LetterISOCode(eng::SystemLanguage lang) {
  const int i = static_cast<int>(lang);
  return i >= 0 && i < static_cast<int>(kCodes.size()) ? kCodes[size_t(i)] : "EN";
}

std::string SimpleLocalization::GetLang2() { return Get2LetterISOCode(eng::DeviceInfo::Instance().Language()); }

std::string SimpleLocalization::FindTranslate(std::string_view loc) const {
  return FindLocEntry(m_locs, loc).value_or(std::string());
}

void SimpleLocalization::SetLocal(std::string_view loc) {
  auto* text = GetObject() ? GetObject()->GetComponent<eng::UIText>() : nullptr;
  if (!text) {
    eng::LogWarning("loc", "SimpleLocalization on \"" + (GetObject() ? GetObject()->Name() : std::string()) +
                               "\" has no text widget; nothing translated");
    return;
  }
  std::string translated = FindTranslate(loc);
  // Without a match the widget still shows the scene text, which is therefore the key to report.
  if (translated.empty()) {
    if (!IsEnglishCode(loc)) ReportMissingTranslation(text->Text());
    return;
  }
  // Must precede SetText, which replaces the text that serves as the key.
  text->SetSourceKey(text->Text());
  text->SetText(std::move(translated));
}

SimpleLocalization* SimpleLocalization::AddTo(eng::Object* widget, const LocTable& table) {
  ENG_ASSERT(widget != nullptr, "pass the text widget's object to SimpleLocalization::AddTo");
  auto* text = widget->GetComponent<eng::UIText>();
  ENG_ASSERT(text != nullptr, "add the UIText before its SimpleLocalization");
  // The entries are chosen by the text at this moment, so the widget must already hold its English
  // scene text.
  return widget->AddComponent<SimpleLocalization>(table.EntriesFor(text->Text()));
}

void SimpleLocalization::OnEnable() {
  // A second run would add the translated text as the "en" entry and use it as a key.
  if (m_translated) return;
  m_translated = true;
  // Appended last, so an English entry written in the list wins over the scene text.
  if (m_defauldAsEnglish)
    if (auto* text = GetObject()->GetComponent<eng::UIText>()) m_locs.push_back("en:" + text->Text());
  SetLocal(GetLang2());
}

}  // namespace qp

// Translates the text widget it sits on: when first enabled it swaps the widget's scene text
// for the entry of the device language in m_locs ("RU:ИГРАТЬ"), once. Added by the scene
// assembly next to a UIText, with its entries from LocTable::EntriesFor(the scene text). Also
// home of the device language code that every translation look-up uses.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/system_language.h"

namespace eng {
class Object;
}

namespace qp {

class LocTable;

class SimpleLocalization : public eng::Component {
  ENG_COMPONENT(SimpleLocalization)

 public:
  SimpleLocalization() = default;
  explicit SimpleLocalization(std::vector<std::string> locs, bool defaultAsEnglish = true)
      : m_defauldAsEnglish(defaultAsEnglish), m_locs(std::move(locs)) {}

  bool m_defauldAsEnglish = true;   // the scene text serves as the "en" entry
  std::vector<std::string> m_locs;  // "CODE:text" entries, first match wins

  void OnEnable() override;

  // Puts the entry for `loc` on the widget; with no entry the widget keeps its text.
  void SetLocal(std::string_view loc);
  // The text of the first entry for `loc`, "" when there is none.
  std::string FindTranslate(std::string_view loc) const;

  // The code of the device's system language, read anew on every call.
  static std::string GetLang2();
  // The code the translation lists use for a system language ("RU", "IW", "zh-CN"); values
  // outside the table, Unknown included, give "EN".
  static std::string Get2LetterISOCode(eng::SystemLanguage lang);

  // Gives `widget` (an object with a UIText) a SimpleLocalization holding the table's entries
  // for its current text; an active widget is translated at once.
  static SimpleLocalization* AddTo(eng::Object* widget, const LocTable& table);

 private:
  bool m_translated = false;
};

}  // namespace qp

// The terms popup: header, description, terms and privacy buttons, accept button, the company's
// logos and the language code. UserConsentManager instantiates the popup from its template and
// fills it with Initialize; the accept button runs the actions the manager gives it, in order.
// Text shaping (Arabic joining, Hebrew and Arabic right to left, Devanagari) is the UI text
// shaper's; the popup only picks the font entry and the size limits per language.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "consent/user_consent_localization.h"
#include "consent/user_consent_settings.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class UIText;
class UIButton;
class UIImage;
}  // namespace eng

namespace qp {

class GDPRWindowController : public eng::Component {
  ENG_COMPONENT(GDPRWindowController)
 public:
  eng::Ref<eng::UIText> m_txtHeader;
  eng::Ref<eng::UIText> m_txtDescription;
  eng::Ref<eng::UIText> m_txtTerms;
  eng::Ref<eng::UIText> m_txtPrivacy;
  eng::Ref<eng::UIText> m_txtAccept;
  eng::Ref<eng::UIButton> m_btnAccept;
  eng::Ref<eng::UIButton> m_btnTerms;
  eng::Ref<eng::UIButton> m_btnPrivacy;
  // Font-chain entries (content/fonts.json); the default is the chain's own order.
  std::string m_thaiFont = "Thai";
  std::string m_hindiFont = "Devanagari";
  std::string m_defaultFont;
  eng::Ref<eng::UIImage> m_imgCompanyLogo;
  eng::Ref<eng::UIImage> m_imgSecondLogo;
  eng::Ref<eng::UIText> m_txtLanguageCode;

  // Thai limits: best-fit maximum of the header and accept texts, of the description, and the
  // fixed size of the terms and privacy texts.
  static constexpr float kThaiTitleMaxSize = 80;
  static constexpr float kThaiDescriptionMaxSize = 60;
  static constexpr float kThaiLinkFontSize = 80;
  // Button texts this long (in characters) break at their last space.
  static constexpr size_t kButtonBreakLength = 18;

  void Initialize(const UserConsentLanguage& language, const UserConsentSettings& settings,
                  const std::string& languageCode);
  // Runs after the actions added before it when the accept button is pressed.
  void AddOnAccept(std::function<void()> action) { m_onAccept.push_back(std::move(action)); }

  void onClickAccept();
  void onClickTerms();
  void onClickPrivacy();

  // Trimmed; 18 or more characters get their last space turned into a line break.
  static std::string ButtonText(const std::string& text);
  static std::string Trim(const std::string& text);

 private:
  void ApplyFonts(const UserConsentLanguage& language);

  std::string m_termsLink;
  std::string m_privacyLink;
  std::vector<std::function<void()>> m_onAccept;
  bool m_accepted = false;
};

}  // namespace qp

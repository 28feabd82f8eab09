/*
 * Fills a copied terms popup with texts, links, logos and fonts, and connects its buttons.
 * Initialize has to run before the buttons are used, since it stores the links and binds the
 * clicks. Actions added with AddOnAccept wait in a list that the first accept runs in order.
 * Widget references are tested before use, so a template may leave some of them unset.
 */
#include "consent/gdpr_window_controller.h"

#include "engine/core/object.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"

namespace qp {
namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte Cyrillic letter
// counts once and the break length means the same in every script.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void SetText(const eng::Ref<eng::UIText>& widget, std::string text) {
  if (widget) widget->SetText(std::move(text));
}

void SetFont(const eng::Ref<eng::UIText>& widget, const std::string& font) {
  if (widget) widget->SetFont(font);
}

}  // namespace

std::string GDPRWindowController::Trim(const std::string& text) {
  const char* ws = " \t\r\n\v\f";
  // For " ab " first is 1 and the last match is 2, so 2 - 1 + 1 = 2 characters remain.
  const size_t first = text.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

std::string GDPRWindowController::ButtonText(const std::string& text) {
  std::string t = Trim(text);
  if (CodePoints(t) >= kButtonBreakLength) {
    // A space is a single byte in UTF-8, so it can be swapped in place. "Terms and Conditions" has
    // 20 characters and breaks before "Conditions"; a long text without a space stays on one line.
    const size_t space = t.rfind(' ');
    if (space != std::string::npos) t[space] = '\n';
  }
  return t;
}

void GDPRWindowController::Initialize(const UserConsentLanguage& language, const UserConsentSettings& settings,
                                      const std::string& languageCode) {
  SetText(m_txtHeader, Trim(language.GDPRHeader));
  SetText(m_txtDescription, Trim(language.DescriptionFor(settings.companyName)));
  SetText(m_txtTerms, ButtonText(language.GDPRTermsButton));
  SetText(m_txtPrivacy, ButtonText(language.GDPRPrivacyButton));
  SetText(m_txtAccept, Trim(language.GDPRAcceptButton));
  m_termsLink = settings.termsLink;
  m_privacyLink = settings.privacyLink;

  // Without a company logo the template's own picture stays, whereas a missing second logo hides
  // its image.
  if (m_imgCompanyLogo && settings.companyLogo) m_imgCompanyLogo->SetTexture(settings.companyLogo);
  if (m_imgSecondLogo) {
    if (settings.sharkLogo) m_imgSecondLogo->SetTexture(settings.sharkLogo);
    m_imgSecondLogo->GetObject()->SetActive(settings.sharkLogo != nullptr);
  }
  ApplyFonts(language);

  if (m_txtLanguageCode) {
    m_txtLanguageCode->SetText(languageCode);
    m_txtLanguageCode->GetObject()->SetActive(!settings.debugBuild);
  }
  // Button actions are closures, which copying the template does not remap: bind them to this copy.
  if (m_btnAccept) m_btnAccept->SetOnClick([this] { onClickAccept(); });
  if (m_btnTerms) m_btnTerms->SetOnClick([this] { onClickTerms(); });
  if (m_btnPrivacy) m_btnPrivacy->SetOnClick([this] { onClickPrivacy(); });
}

// Expects a fresh copy of the template: sizes, direction and alignment are set for the languages
// that need them and not put back for others, so a popup reused for another language would keep
// them.
void GDPRWindowController::ApplyFonts(const UserConsentLanguage& language) {
  if (language.IsHindi()) {
    // The shaper lays Devanagari out itself, so the description (with the company's Latin
    // name in it) stays one text in the Hindi font.
    for (auto* w : {&m_txtHeader, &m_txtDescription, &m_txtTerms, &m_txtPrivacy, &m_txtAccept})
      SetFont(*w, m_hindiFont);
    return;
  }
  if (language.IsThai()) {
    for (auto* w : {&m_txtHeader, &m_txtDescription, &m_txtTerms, &m_txtPrivacy, &m_txtAccept}) SetFont(*w, m_thaiFont);
    for (auto* w : {&m_txtHeader, &m_txtAccept})
      if (*w) (*w)->SetAutoSize(true, eng::kLegibleTextFloor, kThaiTitleMaxSize);
    if (m_txtDescription) m_txtDescription->SetAutoSize(true, eng::kLegibleTextFloor, kThaiDescriptionMaxSize);
    for (auto* w : {&m_txtTerms, &m_txtPrivacy})
      if (*w) (*w)->SetFontSize(kThaiLinkFontSize);
    return;
  }
  for (auto* w : {&m_txtHeader, &m_txtDescription, &m_txtTerms, &m_txtPrivacy, &m_txtAccept})
    SetFont(*w, m_defaultFont);
  // Right-to-left paragraphs read from the right edge; the shaper orders the letters.
  if (language.IsRightToLeft() && m_txtDescription) {
    m_txtDescription->SetDirection(eng::TextDirection::RightToLeft);
    m_txtDescription->SetAlignment(eng::TextAlign::Right, eng::TextVAlign::Middle);
  }
}

void GDPRWindowController::onClickAccept() {
  if (m_accepted) return;
  // Set before the actions run, so a second press does nothing, even one that comes from inside an
  // action.
  m_accepted = true;
  // Copied: an action may destroy this popup.
  auto actions = m_onAccept;
  for (auto& action : actions)
    if (action) action();
}

void GDPRWindowController::onClickTerms() { eng::UrlOpener::Instance().Open(m_termsLink); }
void GDPRWindowController::onClickPrivacy() { eng::UrlOpener::Instance().Open(m_privacyLink); }

}  // namespace qp

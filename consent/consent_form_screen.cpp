/*
 * Shows the form with a title chosen by its kind and passes a single answer back to whoever opened
 * it.
 */
#include "consent/consent_form_screen.h"

#include "engine/core/object.h"
#include "engine/ui/ui_text.h"

namespace qp {

void ConsentFormScreen::Open(InGameConsentForm::FormKind kind, std::function<void(bool)> answered) {
  m_answered = std::move(answered);
  if (m_txtTitle) m_txtTitle->SetText(kind == InGameConsentForm::FormKind::Consent ? kConsentTitle : kPrivacyTitle);
  GetObject()->SetActive(true);
}

bool ConsentFormScreen::IsOpen() const { return GetObject()->ActiveSelf(); }

void ConsentFormScreen::Answer(bool agreed) {
  if (!m_answered) return;
  // Moved out and cleared before the call, so a second click finds nothing and the callback may
  // open the form again.
  auto answered = std::move(m_answered);
  m_answered = nullptr;
  GetObject()->SetActive(false);
  answered(agreed);
}

}  // namespace qp

/*
 * Answers consent requests from a configured answer and a stored status. Replies go through Later,
 * which posts them to the main queue, so a caller is not called back inside its own request.
 * Present hands a form to the presenter and replies once the player has chosen, with m_formOpen
 * limiting it to one form at a time. After construction the status changes through SetStatus,
 * which also saves it.
 */
#include "consent/in_game_consent_form.h"

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/trace.h"

namespace qp {

std::optional<InGameConsentForm::Answer> InGameConsentForm::AnswerFromName(std::string_view name) {
  if (name == "not-required") return Answer::NotRequired;
  if (name == "required") return Answer::Required;
  if (name == "obtained") return Answer::Obtained;
  if (name == "unknown") return Answer::Unknown;
  if (name == "error") return Answer::Error;
  return std::nullopt;
}

InGameConsentForm::InGameConsentForm(Answer answer, Storage storage) : m_answer(answer), m_storage(std::move(storage)) {
  const int stored = m_storage.load ? m_storage.load(int(ConsentStatus::Unknown)) : int(ConsentStatus::Unknown);
  // The range check protects the cast: a stored 7 or -1 matches no status and leaves m_status at
  // Unknown. The member is set directly, so loading does not save the value again.
  if (stored >= int(ConsentStatus::Unknown) && stored <= int(ConsentStatus::Obtained)) m_status = ConsentStatus(stored);
}

void InGameConsentForm::Later(Done done, std::optional<ConsentFormError> error) {
  if (!done) return;
  eng::MainQueue::Post([done = std::move(done), error = std::move(error)] { done(error); });
}

void InGameConsentForm::SetStatus(ConsentStatus status) {
  if (status == m_status) return;
  m_status = status;
  if (m_storage.save) m_storage.save(int(status));
}

void InGameConsentForm::RequestConsentInfoUpdate(bool /*underAgeOfConsent*/, Done done) {
  switch (m_answer) {
    // An error leaves the stored status as it was.
    case Answer::Error:
      Later(std::move(done), ConsentFormError{kErrorCode, kErrorMessage});
      return;
    case Answer::NotRequired:
      // Replaces even a stored Obtained, unlike the Required case below.
      SetStatus(ConsentStatus::NotRequired);
      break;
    // A choice the player already made stays valid while consent is required.
    case Answer::Required:
      if (m_status != ConsentStatus::Obtained) SetStatus(ConsentStatus::Required);
      break;
    case Answer::Obtained:
      SetStatus(ConsentStatus::Obtained);
      break;
    case Answer::Unknown:
      SetStatus(ConsentStatus::Unknown);
      break;
  }
  Later(std::move(done), std::nullopt);
}

void InGameConsentForm::LoadAndShowConsentFormIfRequired(Done closed) {
  if (m_answer == Answer::Error) {
    Later(std::move(closed), ConsentFormError{kErrorCode, kErrorMessage});
    return;
  }
  // NotRequired, Obtained and Unknown all end here, with no form and no error.
  if (m_status != ConsentStatus::Required) {
    Later(std::move(closed), std::nullopt);
    return;
  }
  Present(FormKind::Consent, std::move(closed));
}

void InGameConsentForm::ShowPrivacyOptionsForm(Done closed) {
  if (m_answer == Answer::Error) {
    Later(std::move(closed), ConsentFormError{kErrorCode, kErrorMessage});
    return;
  }
  // Shown whatever the status is, so a player whose status is Obtained can still open it.
  Present(FormKind::PrivacyOptions, std::move(closed));
}

void InGameConsentForm::Present(FormKind kind, Done closed) {
  if (!m_presenter || m_formOpen) {
    // No screen to show it on (or one already open): the form cannot be loaded.
    eng::LogWarning("consent", "the consent form has no screen to show on");
    Later(std::move(closed), ConsentFormError{1, "The consent form could not be shown."});
    return;
  }
  // Set before the presenter is called: if that answered at once, setting it afterwards would
  // leave the form marked as open.
  m_formOpen = true;
  eng::Trace::Emit("consent", {{"step", "form_shown"}, {"form", kind == FormKind::Consent ? "consent" : "privacy"}});
  // The callback holds a plain this, so this object has to outlive the open screen.
  m_presenter(kind, [this, closed = std::move(closed)](bool agreed) {
    m_formOpen = false;
    m_lastChoice = agreed;
    // Either choice is a recorded decision.
    SetStatus(ConsentStatus::Obtained);
    // The status is stored before closed is posted, so its receiver reads Obtained. A refusal
    // gives Obtained too; m_lastChoice tells the two apart.
    Later(closed, std::nullopt);
  });
}

}  // namespace qp

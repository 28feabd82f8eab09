// The consent-management service that runs here: an in-game form in place of a vendor SDK.
// What the service answers is a setting (`--cmp` in the harness): consent not required,
// required (the form is shown and waits for the player), already obtained, unknown, or an
// error for every request. The status it reached is kept across launches through the storage
// functions it is given, as a vendor SDK keeps its own record. Answers arrive on the main
// loop in the next frame, as a network answer would. The app owns one for the process.
#pragma once
#include <functional>
#include <optional>
#include <string_view>

#include "consent/consent_form_service.h"

namespace qp {

class InGameConsentForm : public ConsentFormService {
 public:
  enum class Answer { NotRequired, Required, Obtained, Unknown, Error };
  // "not-required", "required", "obtained", "unknown", "error".
  static std::optional<Answer> AnswerFromName(std::string_view name);

  enum class FormKind { Consent, PrivacyOptions };
  // Shows the form's screen; `answered` runs once when the player has chosen (true: agreed).
  using Presenter = std::function<void(FormKind kind, std::function<void(bool agreed)> answered)>;
  struct Storage {
    std::function<int(int defaultValue)> load;
    std::function<void(int value)> save;
  };

  // The error every request answers with in the Error mode.
  static constexpr int kErrorCode = 3;
  static constexpr const char* kErrorMessage = "The consent service could not be reached.";

  InGameConsentForm(Answer answer, Storage storage);

  void SetAnswer(Answer answer) { m_answer = answer; }
  Answer GetAnswer() const { return m_answer; }
  void SetPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
  // The player's last choice on a form of this run (empty before one).
  std::optional<bool> LastChoice() const { return m_lastChoice; }
  bool FormOpen() const { return m_formOpen; }

  ConsentStatus GetConsentStatus() const override { return m_status; }
  void RequestConsentInfoUpdate(bool underAgeOfConsent, Done done) override;
  void LoadAndShowConsentFormIfRequired(Done closed) override;
  void ShowPrivacyOptionsForm(Done closed) override;

 private:
  void SetStatus(ConsentStatus status);
  void Present(FormKind kind, Done closed);
  static void Later(Done done, std::optional<ConsentFormError> error);

  Answer m_answer;
  Storage m_storage;
  Presenter m_presenter;
  ConsentStatus m_status = ConsentStatus::Unknown;
  std::optional<bool> m_lastChoice;
  bool m_formOpen = false;
};

}  // namespace qp

// The in-game consent form's screen (the stand-in for a vendor SDK's form): what the game and
// its partners do with the player's data and two answers, consent or not. InGameConsentForm
// opens it through Open and hears the answer once; the player's answer closes it.
#pragma once
#include <functional>

#include "consent/in_game_consent_form.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class UIText;
}

namespace qp {

class ConsentFormScreen : public eng::Component {
  ENG_COMPONENT(ConsentFormScreen)
 public:
  eng::Ref<eng::UIText> m_txtTitle;

  static constexpr const char* kConsentTitle = "Your privacy choices";
  static constexpr const char* kPrivacyTitle = "Privacy options";

  void Open(InGameConsentForm::FormKind kind, std::function<void(bool agreed)> answered);
  bool IsOpen() const;
  void onClickConsent() { Answer(true); }
  void onClickDoNotConsent() { Answer(false); }

 private:
  void Answer(bool agreed);
  std::function<void(bool)> m_answered;
};

}  // namespace qp

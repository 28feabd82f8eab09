// The platform's consent-management service as the consent flow sees it: the player's consent
// status, an update of the consent information, the consent form shown when it is required and
// the privacy-options form. A vendor SDK would sit behind this interface; the game runs its own
// in-game form (InGameConsentForm). Every callback runs on the main thread, once per request.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace qp {

// Numbered as the vendor SDKs number them.
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ConsentStatusName(ConsentStatus status);

struct ConsentFormError {
  int code = 0;
  std::string message;
};

class ConsentFormService {
 public:
  // Empty when the request went well.
  using Done = std::function<void(const std::optional<ConsentFormError>& error)>;

  virtual ~ConsentFormService() = default;

  virtual ConsentStatus GetConsentStatus() const = 0;
  // Asks the service whether consent is needed for this player; the status is current afterwards.
  virtual void RequestConsentInfoUpdate(bool underAgeOfConsent, Done done) = 0;
  // Shows the consent form when the status is Required; `closed` runs when it is gone (at once
  // when there is nothing to show).
  virtual void LoadAndShowConsentFormIfRequired(Done closed) = 0;
  // The form on which the player reviews or changes an earlier choice.
  virtual void ShowPrivacyOptionsForm(Done closed) = 0;
};

}  // namespace qp

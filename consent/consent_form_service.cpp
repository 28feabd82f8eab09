/*
 * Turns a consent status into its name for the log; a value outside the enum, such as 7, also
 * gives "Unknown".
 */
#include "consent/consent_form_service.h"

namespace qp {

const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

}  // namespace qp

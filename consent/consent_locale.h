// The popup's language for this device: the device locale when it names the device language
// (or names a language the game's list does not know, such as Hindi), otherwise the usual
// locale of the chosen system language ("--lang Arabic" gives "ar"). Read once by the
// UserConsentManager set-up.
#pragma once
#include <string>

#include "engine/platform/device_info.h"

namespace qp {

// "language-country" in lower case, or only the language; empty when nothing is known.
std::string DeviceConsentLocale(const eng::DeviceInfo& device);
// The locale phones report for a system language ("zh-tw" for Chinese Traditional); empty for
// Unknown.
std::string SystemLanguageLocale(eng::SystemLanguage language);

}  // namespace qp

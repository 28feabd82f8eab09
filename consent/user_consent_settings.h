// The consent flow's build settings, the content asset "UserConsentSettings"
// (content/consent/UserConsentSettings.json): whether the platform consent form applies, the
// terms-of-use and privacy-policy pages, the company's name and logos. The popup's template
// object is made by the scene assembly and handed to UserConsentManager with the asset.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace qp {

struct UserConsentSettings {
  bool isCmpEnabled = false;
  bool ignoreCMPDate = false;
  std::string termsLink;
  std::string privacyLink;
  std::string companyName;
  // Picture files beside the asset; the second logo may be absent.
  std::string companyLogoFile;
  std::string sharkLogoFile;
  eng::TexturePtr companyLogo;
  eng::TexturePtr sharkLogo;
  eng::Ref<eng::Object> popupTemplate;
  // Debug builds ignore the CMP start date (the build type unless a test says otherwise).
#ifdef NDEBUG
  bool debugBuild = false;
#else
  bool debugBuild = true;
#endif

  bool CmpEnabled() const { return isCmpEnabled; }
  bool IgnoreCmpDate() const { return ignoreCMPDate || debugBuild; }
  bool IsUnderAgeOfConsent() const { return false; }
};

// Reads the asset's JSON text. False with a reason when it is not a JSON object; a field of
// the wrong type keeps its default and is named in one warning line.
bool ReadUserConsentSettings(const std::string& text, UserConsentSettings& out, std::string& error);
// Reads the file and loads the logos from its folder (a missing logo file: one warning, no
// picture). False when the file is missing or unreadable.
bool LoadUserConsentSettings(const std::string& path, UserConsentSettings& out, std::string& error);

}  // namespace qp

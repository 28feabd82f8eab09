// The mediation build settings: the SDK key (86 letters, digits and hyphens) and the four ad
// unit ids (16 lower-case hex digits each), read once from content/settings.json. A value of
// the wrong form is reported by its setting's name only: keys and ids never reach the log.
#pragma once
#include <string>

namespace eng {
class Settings;
}

namespace qp {

struct AdUnits {
  std::string sdkKey;
  std::string interstitial;
  std::string rewarded;
  std::string banner;
  std::string mrec;

  static constexpr const char* kSdkKeySetting = "ad_mediation_sdk_key";
  static constexpr const char* kInterstitialSetting = "ad_interstitial_unit_id";
  static constexpr const char* kRewardedSetting = "ad_rewarded_unit_id";
  static constexpr const char* kBannerSetting = "ad_banner_unit_id";
  static constexpr const char* kMrecSetting = "ad_mrec_unit_id";

  // Reads the five settings; one warning line per malformed or missing value.
  static AdUnits FromSettings(const eng::Settings& settings);
  static bool IsValidSdkKey(const std::string& key);
  static bool IsValidUnitId(const std::string& id);
};

}  // namespace qp

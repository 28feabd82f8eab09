// Build settings of the analytics services: package ids, the store application id and the
// service keys. Filled once at start-up from content/settings.json (Load, called by the app)
// and read by the analytics start-up; the keys are secrets and never reach the log.
#pragma once
#include <string>

namespace eng {
class Settings;
}

namespace qp {

class CoreConfig {
 public:
  static inline std::string BundleIOS = "com.vellworks.quarrypop";
  static inline std::string BundleAndroid = "com.vellworks.quarrypop";
  static inline std::string AppID_IOS;      // 10 digits
  static inline std::string FlurryIOS;      // 20 upper-case letters and digits
  static inline std::string FlurryAndroid;  // 20 upper-case letters and digits
  static inline std::string AppsFlyerKey;   // 22 letters and digits

  // Settings keys of the six values.
  static constexpr const char* kBundleIOSKey = "bundle_ios";
  static constexpr const char* kBundleAndroidKey = "bundle_android";
  static constexpr const char* kAppIdIOSKey = "store_app_id_ios";
  static constexpr const char* kFlurryIOSKey = "flurry_ios_key";
  static constexpr const char* kFlurryAndroidKey = "flurry_android_key";
  static constexpr const char* kAppsFlyerKey = "attribution_sdk_key";

  // Takes every value the settings hold; a value of the wrong form is kept but logged (by key
  // name only), since the service will refuse it rather than the game.
  static void Load(const eng::Settings& settings);
  // Forms of the values (empty counts as not configured, not as malformed).
  static bool IsAppIdForm(const std::string& v);
  static bool IsFlurryKeyForm(const std::string& v);
  static bool IsAppsFlyerKeyForm(const std::string& v);
};

}  // namespace qp

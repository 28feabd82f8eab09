/*
 * Builds an AdUnits value from the settings store, checking the form of each string on the way.
 * FromSettings runs one local reader for each of the five settings, paired with the check that
 * fits it. A failed check only adds a warning: the value is still returned as read, and an absent
 * setting arrives as an empty string.
 */
#include "ads/ad_units.h"

#include "engine/core/log.h"
#include "engine/services/settings.h"

namespace qp {

bool AdUnits::IsValidSdkKey(const std::string& key) {
  if (key.size() != 86) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

bool AdUnits::IsValidUnitId(const std::string& id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

AdUnits AdUnits::FromSettings(const eng::Settings& settings) {
  AdUnits u;
  auto read = [&](const char* name, bool (*valid)(const std::string&)) {
    std::string v = settings.GetString(name, "");
    // The value itself stays out of the line: it names a paid account.
    if (!valid(v)) eng::LogWarning("ads", std::string("setting ") + name + " is missing or malformed");
    return v;
  };
  u.sdkKey = read(kSdkKeySetting, IsValidSdkKey);
  u.interstitial = read(kInterstitialSetting, IsValidUnitId);
  u.rewarded = read(kRewardedSetting, IsValidUnitId);
  u.banner = read(kBannerSetting, IsValidUnitId);
  u.mrec = read(kMrecSetting, IsValidUnitId);
  return u;
}

}  // namespace qp

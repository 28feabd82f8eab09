/*
 * Copies settings into static fields through one helper, Take, which pairs a key with an optional
 * form check built on AllOf. Load must finish before the attribution start-up reads its key and
 * application id.
 */
#include "base/core_config.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/services/settings.h"

namespace qp {
namespace {

bool AllOf(const std::string& v, size_t length, int (*pred)(int)) {
  // The cast matters: the character tests are undefined for negative values, which a plain char
  // above 127 can give.
  return v.size() == length && std::all_of(v.begin(), v.end(), [pred](char c) { return pred((unsigned char)c) != 0; });
}
int IsUpperOrDigit(int c) { return std::isupper(c) || std::isdigit(c); }

void Take(const eng::Settings& settings, const char* key, std::string& field, bool (*form)(const std::string&)) {
  if (!settings.Has(key)) return;
  field = settings.GetString(key, field);
  // A null form means no check, as for the bundle ids.
  if (form && !field.empty() && !form(field))
    eng::LogWarning("analytics", std::string("setting ") + key + " does not have the expected form");
}

}  // namespace

bool CoreConfig::IsAppIdForm(const std::string& v) {
  // "1234567890" passes; nine digits, or ten characters with a letter among them, do not.
  return AllOf(v, 10, [](int c) { return std::isdigit(c); });
}
bool CoreConfig::IsFlurryKeyForm(const std::string& v) { return AllOf(v, 20, IsUpperOrDigit); }
bool CoreConfig::IsAppsFlyerKeyForm(const std::string& v) {
  return AllOf(v, 22, [](int c) { return std::isalnum(c); });
}

void CoreConfig::Load(const eng::Settings& settings) {
  Take(settings, kBundleIOSKey, BundleIOS, nullptr);
  Take(settings, kBundleAndroidKey, BundleAndroid, nullptr);
  Take(settings, kAppIdIOSKey, AppID_IOS, IsAppIdForm);
  Take(settings, kFlurryIOSKey, FlurryIOS, IsFlurryKeyForm);
  Take(settings, kFlurryAndroidKey, FlurryAndroid, IsFlurryKeyForm);
  Take(settings, kAppsFlyerKey, AppsFlyerKey, IsAppsFlyerKeyForm);
}

}  // namespace qp

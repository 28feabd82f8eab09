/*
 * Turns settings into the timing, prices, fill share and per-format states the house ads run on.
 * FromSettings starts from the built-in defaults and replaces a value when its setting is present
 * and usable; a bad one is logged and the default stays. The state list goes through ApplyStates,
 * which takes a whole list or changes nothing, so it can also be applied to a live config.
 */
#include "ads/house_ads_config.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/services/settings.h"

namespace qp {
namespace {

bool ParseFormat(const std::string& s, AdFormat& out) {
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner, AdFormat::MRec})
    if (s == AdFormatName(f)) {
      out = f;
      return true;
    }
  return false;
}

// Matched exactly, without trimming or case folding, so "Fail" is refused and out stays untouched.
// Keep the words in step with StateName in house_ads_service.cpp, which prints them.
bool ParseState(const std::string& s, HouseAdState& out) {
  static const std::pair<const char*, HouseAdState> names[] = {{"ready", HouseAdState::Ready},
                                                               {"none", HouseAdState::None},
                                                               {"fail", HouseAdState::Fail},
                                                               {"early", HouseAdState::Early},
                                                               {"nodisplay", HouseAdState::NoDisplay}};
  for (auto& [name, state] : names)
    if (s == name) {
      out = state;
      return true;
    }
  return false;
}

// A number setting (JSON number or numeric text); the default for anything else.
double Number(const eng::Settings& settings, const std::string& key, double def) {
  if (!settings.Has(key)) return def;
  const std::string text = settings.GetString(key, "");
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use: "1.5s" leaves end on the 's' and is
  // refused. Empty text needs its own test, since end is then already at the terminator.
  if (text.empty() || *end != '\0' || v < 0) {
    eng::LogWarning("ads", "setting " + key + " is not a non-negative number; using " + std::to_string(def));
    return def;
  }
  return v;
}

}  // namespace

HouseAdsConfig HouseAdsConfig::FromSettings(const eng::Settings& s) {
  HouseAdsConfig c;
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner, AdFormat::MRec}) {
    const std::string name = AdFormatName(f);
    c.loadSeconds[size_t(f)] = float(Number(s, "house_ads_load_seconds_" + name, c.loadSeconds[size_t(f)]));
    c.priceUsd[size_t(f)] = Number(s, "house_ads_price_usd_" + name, c.priceUsd[size_t(f)]);
  }
  c.fill = float(std::min(1.0, Number(s, "house_ads_fill", c.fill)));
  c.interstitialSeconds = float(Number(s, "house_ads_interstitial_seconds", c.interstitialSeconds));
  c.rewardedSeconds = float(Number(s, "house_ads_rewarded_seconds", c.rewardedSeconds));
  std::string error;
  const std::string states = s.GetString("house_ads_states", "");
  // ApplyStates refuses an empty list, so an unset key is skipped here instead of logging a
  // warning.
  if (!states.empty() && !c.ApplyStates(states, &error))
    eng::LogWarning("ads", "setting house_ads_states: " + error + "; every format stays ready");
  return c;
}

// The watch lengths equal the auto-close time, and TickShow checks the reward before closing, so a
// simulated viewer who stays to the end still earns it.
void HouseAdsConfig::UseHarnessTiming(float adSeconds) {
  loadSeconds.fill(0);
  initSeconds = 0;
  fill = 1;
  autoCloseSeconds = adSeconds;
  interstitialSeconds = adSeconds;
  rewardedSeconds = adSeconds;
}

bool HouseAdsConfig::ApplyStates(const std::string& spec, std::string* error) {
  // Edits a copy, so a bad item late in the list leaves no half-applied states. In
  // "rewarded=early,banner=fail" the comma at 14 ends the first item and the next starts at 15; a
  // format named twice keeps its last state, and a trailing comma fails the list.
  auto next = states;
  size_t start = 0;
  for (;;) {
    const size_t comma = spec.find(',', start);
    const std::string item = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t eq = item.find('=');
    AdFormat format;
    HouseAdState state;
    if (eq == std::string::npos || !ParseFormat(item.substr(0, eq), format) ||
        !ParseState(item.substr(eq + 1), state)) {
      if (error) *error = "'" + item + "' is not format=state";
      return false;
    }
    next[size_t(format)] = state;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  states = next;
  return true;
}

}  // namespace qp

// How the in-game house ads behave: per format, whether loads fill, fail, never answer, close
// early or fail to display (the harness's `--ads` states), how long a load takes, the share of
// loads that fill, how long the full-screen cards run, and the price paid per impression.
// Read from content/settings.json ("house_ads_*" keys); the headless harness then applies its
// own rules (loads at once, a simulated viewer closing after --ad-seconds) and its states.
#pragma once
#include <array>
#include <string>

#include "ads/mediation_service.h"

namespace eng {
class Settings;
}

namespace qp {

enum class HouseAdState { Ready, None, Fail, Early, NoDisplay };

struct HouseAdsConfig {
  static constexpr size_t kFormats = 4;  // indexed by AdFormat

  std::array<HouseAdState, kFormats> states{HouseAdState::Ready, HouseAdState::Ready, HouseAdState::Ready,
                                            HouseAdState::Ready};
  std::array<float, kFormats> loadSeconds{0.8f, 1.2f, 0.5f, 0.5f};
  std::array<double, kFormats> priceUsd{0.012, 0.025, 0.0008, 0.0015};
  float fill = 1.0f;              // share of loads that fill; the rest fail with no fill
  float initSeconds = 0.3f;       // from Initialize to the initialised event
  float interstitialSeconds = 5;  // countdown before the promo card may be closed
  float rewardedSeconds = 15;     // watch time that earns the reward
  float autoCloseSeconds = -1;    // a simulated viewer closes after this long; < 0: the player does
  std::string networkName = "QuarryHouse";
  std::string countryCode = "US";

  HouseAdState& State(AdFormat f) { return states[size_t(f)]; }
  HouseAdState State(AdFormat f) const { return states[size_t(f)]; }

  static HouseAdsConfig FromSettings(const eng::Settings& settings);
  // The headless harness: every load answers at once, the init too, and a viewer closes each
  // full-screen ad after adSeconds; states come from ApplyStates.
  void UseHarnessTiming(float adSeconds);
  // "format=state,..." (formats interstitial, rewarded, banner, mrec; states ready, none, fail,
  // early, nodisplay). Applies the items in order; false (with the first bad item in error)
  // leaves the states as they were.
  bool ApplyStates(const std::string& spec, std::string* error = nullptr);
};

}  // namespace qp

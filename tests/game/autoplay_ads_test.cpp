// The built-in player's hands on the full-screen ad cards when no simulated viewer closes them
// (a windowed run): it waits out each card's countdown, taps the close button then, and the
// game's continuation runs. The rewarded card offers its close at once; the player still waits,
// so the reward is earned (unless the video is one that never pays).
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "app/assembly/screens_assembly.h"
#include "app/autoplay_screens.h"
#include "app/harness_click.h"

namespace {

using qp::AdFormat;
using qp::ADs;

class AutoplayAds : public adstest::AdScene {};

TEST_F(AutoplayAds, ClosesEachCardOnceItsCountdownHasRunOut) {
  struct Case {
    const char* what;
    AdFormat format;
    const char* states;
    double countdown;
    bool paid;
  } cases[] = {
      {"interstitial", AdFormat::Interstitial, "interstitial=ready", 5, false},
      {"rewarded", AdFormat::Rewarded, "rewarded=ready", 15, true},
      {"rewarded that never pays", AdFormat::Rewarded, "rewarded=early", 15, false},
  };
  PlayerTiming();
  StartAds();
  scene.CreateObject("Autoplay")->AddComponent<qp::AutoplayScreens>()->m_click = qp::ClickByHandler;
  for (const Case& c : cases) {
    service->ApplyStates(c.states);
    Step(2);  // loaded again after the last case
    const std::string format = c.format == AdFormat::Interstitial ? "interstitial" : "rewarded";
    const int hiddenBefore = Count(format + ":hidden");
    int continued = 0, paid = 0;
    const bool shown = c.format == AdFormat::Interstitial ? ADs::ShowInterstitial([&] { ++continued; })
                                                          : ADs::ShowRewardedVideo([&](int) { ++paid; });
    ASSERT_TRUE(shown) << c.what;
    Step(c.countdown - 0.1);
    EXPECT_TRUE(service->FullScreenShowing()) << c.what << ": closed before its countdown ran out";
    Step(0.6);
    EXPECT_FALSE(service->FullScreenShowing()) << c.what << ": still up after its countdown";
    EXPECT_EQ(Count(format + ":hidden"), hiddenBefore + 1) << c.what;
    EXPECT_EQ(continued, c.format == AdFormat::Interstitial ? 1 : 0) << c.what;
    EXPECT_EQ(paid, c.paid ? 1 : 0) << c.what;
  }
}

}  // namespace

// The built-in player in a real window under Xvfb, where ad cards wait for their close button
// (no simulated viewer): it closes the interstitial once its close button shows, and play goes
// on to the next level. Game time steps by a fixed amount a frame, however slowly the machine
// draws. Skipped where xvfb-run is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness_run.h"

namespace {

constexpr const char* kXvfbRun = "/usr/bin/xvfb-run";

double At(const nlohmann::ordered_json& e) { return e["t"].get<double>(); }

TEST(AutoplayWindow, ClosesTheInterstitialOnceItsCloseButtonShowsAndPlaysOn) {
  if (!std::filesystem::exists(kXvfbRun)) GTEST_SKIP() << "no xvfb-run";
  qptest::HarnessRun h;
  qptest::HarnessRun::Launch launch;
  launch.headless = false;
  launch.wrapper = {kXvfbRun, "-a", "-s", "-screen 0 1080x1920x24"};
  launch.setEnv = {"ALSOFT_DRIVERS=null"};
  // The interstitial comes at the first chance, after level 1, instead of after level 2.
  // A small window and 30 steps a second keep the software renderer's frames few (the card
  // closes at about 10.5 s).
  const auto r = h.Run({"--autoplay", "--seed", "5", "--seconds", "13", "--frame-dt", "0.033333333", "--screen",
                        "540x960", "--remote", h.WriteFile("remote.json", R"({"ad_interstitial_show_at_level": 0})")},
                       launch);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto shown = r.Events("ad", "event", "shown");
  ASSERT_FALSE(shown.empty()) << r.stderrText;
  ASSERT_EQ(shown[0]["format"], "interstitial");
  double hidden = -1;
  for (const auto& e : r.Events("ad", "event", "hidden"))
    if (e["format"] == "interstitial" && At(e) > At(shown[0])) {
      hidden = At(e);
      break;
    }
  ASSERT_GE(hidden, 0) << "the card stayed up from " << At(shown[0]) << " s";
  // Its close button shows after the 5 s countdown; the player taps it within half a second.
  EXPECT_GE(hidden - At(shown[0]), 4.9);
  EXPECT_LT(hidden - At(shown[0]), 6.5);
  // The next level starts as the card closes, and the ball breaks its rings.
  bool started = false, played = false;
  for (const auto& e : r.Events("game", "call", "Restart")) started = started || At(e) >= hidden;
  for (const auto& e : r.Events("game", "call", "onBrickCrash")) played = played || At(e) > hidden;
  EXPECT_TRUE(started) << "no level started after the card closed at " << hidden << " s";
  EXPECT_TRUE(played) << "no ring broken after the card closed at " << hidden << " s";
}

}  // namespace

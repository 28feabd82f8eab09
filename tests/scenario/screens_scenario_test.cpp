// The screens through the real program: what a first and a later launch show, taps on the main
// menu's buttons and switches (persisted through the store), the hidden debugging gesture, and
// taps on buttons that are not on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_run.h"

namespace {

using qptest::HarnessRun;
using qptest::RunResult;

std::string Script(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::vector<std::string> ScreenCalls(const RunResult& r) {
  std::vector<std::string> out;
  for (const auto& e : r.Events("screen"))
    out.push_back(e["name"].get<std::string>() + (e["visible"].get<bool>() ? "+" : "-"));
  return out;
}

TEST(ScreensScenario, FirstLaunchCoversTheMenuUntilConsentAndALaterLaunchGoesStraightToIt) {
  HarnessRun h;
  auto first = h.Run({"--seconds", "1"});
  ASSERT_EQ(first.exitCode, 0) << first.stderrText;
  const auto calls = ScreenCalls(first);
  auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
  ASSERT_LT(at("wndLoading+"), calls.size());
  EXPECT_LT(at("wndLoading+"), at("WndMainMenu+")) << "the cover is up before the menu shows";
  ASSERT_LT(at("wndLoading-"), calls.size()) << "and goes once consent is settled";
  const auto hidden = first.Events("screen", "name", "wndLoading");
  EXPECT_NEAR(hidden.back()["t"].get<double>() - hidden.front()["t"].get<double>(), 0.3, 0.02);

  auto later = h.Run({"--seconds", "1"});
  ASSERT_EQ(later.exitCode, 0) << later.stderrText;
  for (const auto& e : later.Events("screen", "name", "wndLoading")) EXPECT_FALSE(e["visible"].get<bool>()) << e.dump();
  EXPECT_FALSE(later.Events("screen", "name", "WndMainMenu").empty());
}

TEST(ScreensScenario, SettingsSwitchesPersistAndTapsOnHiddenButtonsAreIgnored) {
  HarnessRun h;
  const std::string script = h.WriteFile("s.jsonl", Script({
      R"({"at":0.5,"click":"WndMainMenu.onClickMute"})",
      R"({"at":0.6,"click":"WndMainMenu.onClickSettings"})",
      R"({"at":0.7,"click":"WndMainMenu.onClickMute"})",
      R"({"at":0.8,"click":"WndMainMenu.onClickVibro"})",
      R"({"at":0.9,"click":"WndGameOver.onClickContinueCancel"})",
      R"({"at":1.0,"click":"UIProc.onClickNext","arg":true})",
  }));
  auto r = h.Run({"--seconds", "1.5", "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<std::string> clicks;
  for (const auto& e : r.trace)
    if (e["ev"] == "click" || e["ev"] == "click_ignored") clicks.push_back(e["ev"].get<std::string>() + " " + e["target"].get<std::string>());
  EXPECT_EQ(clicks, (std::vector<std::string>{
                        "click_ignored WndMainMenu.onClickMute",  // the panel is closed
                        "click WndMainMenu.onClickSettings",
                        "click WndMainMenu.onClickMute",
                        "click WndMainMenu.onClickVibro",
                        "click_ignored WndGameOver.onClickContinueCancel",
                        "click_ignored UIProc.onClickNext",
                    }));
  ASSERT_EQ(r.Events("store", "key", "sfx_mute").size(), 1u);
  EXPECT_EQ(r.Events("store", "key", "sfx_mute")[0]["value"], 1);
  EXPECT_EQ(r.Events("store", "key", "vibro_mute")[0]["value"], 1);
  ASSERT_FALSE(r.Events("analytics", "name", "click_SETTINGS").empty());
  EXPECT_EQ(r.Events("analytics", "name", "click_SETTINGS")[0]["params"].dump(), R"({"level":1,"day":0})");

  // The next launch opens with the switches as they were left.
  auto again = h.Run({"--seconds", "0.5", "--script", h.WriteFile("t.jsonl", Script({
                                                                 R"({"at":0.2,"click":"WndMainMenu.onClickSettings"})",
                                                                 R"({"at":0.3,"click":"WndMainMenu.onClickMute"})",
                                                             }))});
  ASSERT_EQ(again.exitCode, 0) << again.stderrText;
  ASSERT_EQ(again.Events("store", "key", "sfx_mute").size(), 1u);
  EXPECT_EQ(again.Events("store", "key", "sfx_mute")[0]["value"], 0) << "a flip of a muted switch unmutes";
}

// Three panel openings, two sound flips and one vibration flip make 321, the build's target.
TEST(ScreensScenario, DebuggingGestureOpensTheAdDebuggerOnlyWithinTheFirst15Seconds) {
  auto run = [](double start) {
    HarnessRun h;
    std::vector<std::string> lines;
    double t = start;
    auto tap = [&](const char* target) {
      lines.push_back(std::string(R"({"at":)") + std::to_string(t) + R"(,"click":")" + target + R"("})");
      t += 0.1;
    };
    for (int i = 0; i < 5; ++i) tap("WndMainMenu.onClickSettings");  // open, close, open, close, open
    tap("WndMainMenu.onClickMute");
    tap("WndMainMenu.onClickMute");
    tap("WndMainMenu.onClickVibro");
    tap("HouseAds.onClickCloseDebugger");
    auto r = h.Run({"--seconds", std::to_string(t + 0.5), "--script", h.WriteFile("g.jsonl", Script(lines))});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.Events("click", "target", "HouseAds.onClickCloseDebugger").size() == 1;
  };
  EXPECT_TRUE(run(1.0)) << "the debugger screen came up and could be closed";
  EXPECT_FALSE(run(15.5));
}

}  // namespace

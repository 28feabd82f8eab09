// The screens through the real program (a first launch's loading cover is in the consent
// scenarios): taps on the main menu's buttons and switches (persisted through the store), the
// hidden debugging gesture, taps on buttons that are not on screen, and the flows between levels
// on the playable tower (a press at 0.5 s and held crashes after a few rings of the first level;
// one at 3.1 s, with the tower turned further, after more than ten).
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

// The terms popup was answered before (an earlier install), so it does not hold the screens.
std::vector<std::string> Answered(const HarnessRun& h, std::vector<std::string> args) {
  args.push_back("--preset");
  args.push_back(h.WriteFile("answered.json", R"({"cons":1})"));
  return args;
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
  auto r = h.Run(Answered(h, {"--seconds", "1.5", "--script", script}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<std::string> clicks;
  for (const auto& e : r.trace)
    if (e["ev"] == "click" || e["ev"] == "click_ignored")
      clicks.push_back(e["ev"].get<std::string>() + " " + e["target"].get<std::string>());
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
  auto again = h.Run({"--seconds", "0.5", "--script",
                      h.WriteFile("t.jsonl", Script({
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
    auto r =
        h.Run(Answered(h, {"--seconds", std::to_string(t + 0.5), "--script", h.WriteFile("g.jsonl", Script(lines))}));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.Events("click", "target", "HouseAds.onClickCloseDebugger").size() == 1;
  };
  EXPECT_TRUE(run(1.0)) << "the debugger screen came up and could be closed";
  EXPECT_FALSE(run(15.5));
}

// Game events of one call ("Restart", "onCrash", "Continue", ...).
std::vector<nlohmann::ordered_json> GameCalls(const RunResult& r, const std::string& call) {
  return r.Events("game", "call", call);
}

const char* kHoldFromStart = R"({"at":0.5,"press":true})";
const char* kPlayThenHold = R"({"at":3.1,"press":true})";

TEST(ScreensScenario, ContinueIsOfferedOnlyAfterMoreThanTenRingsAndAtMostTwicePerLevel) {
  HarnessRun h;
  // A few rings, then a wall: the game-over screen has no continue.
  auto few = h.Run(Answered(h, {"--seconds", "3", "--seed", "3", "--script",
                                h.WriteFile("few.jsonl", std::string(kHoldFromStart) + "\n" +
                                                             R"({"at":2.5,"click":"UIProc.onClickContinue"})")}));
  ASSERT_EQ(few.exitCode, 0) << few.stderrText;
  ASSERT_EQ(GameCalls(few, "onCrash").size(), 1u);
  ASSERT_LE(GameCalls(few, "onCrash")[0]["killed"].get<int>(), 10);
  EXPECT_EQ(few.Events("click_ignored", "target", "UIProc.onClickContinue").size(), 1u);

  // More than ten: continue, crash again, continue, crash again: no third continue.
  std::string script = kPlayThenHold;
  for (int i = 0; i < 40; ++i) {
    const double t = 3.5 + 0.5 * i;
    script += "\n" + std::string(R"({"at":)") + std::to_string(t) + R"(,"click":"UIProc.onClickContinue"})";
    if (i % 4 == 1) script += "\n" + std::string(R"({"at":)") + std::to_string(t + 0.1) + R"(,"press":false})";
    if (i % 4 == 2) script += "\n" + std::string(R"({"at":)") + std::to_string(t + 0.1) + R"(,"press":true})";
  }
  auto many =
      HarnessRun().Run(Answered(h, {"--seconds", "25", "--seed", "3", "--script", h.WriteFile("many.jsonl", script)}));
  ASSERT_EQ(many.exitCode, 0) << many.stderrText;
  const auto crashes = GameCalls(many, "onCrash");
  ASSERT_GE(crashes.size(), 3u) << "the held press crashes again after each continue";
  EXPECT_GT(crashes[0]["killed"].get<int>(), 10);
  EXPECT_EQ(GameCalls(many, "Continue").size(), 2u);
  EXPECT_EQ(many.Events("analytics", "name", "REWARDED_OK").size(), 2u);
}

TEST(ScreensScenario, TheCountdownEndsTheContinueOffer) {
  HarnessRun probe;
  auto first = probe.Run(
      Answered(probe, {"--seconds", "6", "--seed", "3", "--script", probe.WriteFile("p.jsonl", kPlayThenHold)}));
  ASSERT_EQ(first.exitCode, 0) << first.stderrText;
  ASSERT_FALSE(GameCalls(first, "onCrash").empty());
  const double crash = GameCalls(first, "onCrash")[0]["t"].get<double>();
  // The same run again (same seed and script), with taps just before and just after the end.
  for (const auto& [after, offered] : {std::pair{5.2, true}, std::pair{5.8, false}}) {
    HarnessRun h;
    const std::string tap =
        std::string(R"({"at":)") + std::to_string(crash + after) + R"(,"click":"UIProc.onClickContinue"})";
    auto r = h.Run(Answered(h, {"--seconds", std::to_string(crash + after + 2), "--seed", "3", "--script",
                                h.WriteFile("s.jsonl", std::string(kPlayThenHold) + "\n" + tap)}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.Events("click", "target", "UIProc.onClickContinue").size(), offered ? 1u : 0u) << after;
    EXPECT_EQ(GameCalls(r, "Continue").size(), offered ? 1u : 0u) << after;
  }
}

TEST(ScreensScenario, SmartRestartRestartsFirstThenSkipsAndRestartShowsZero) {
  HarnessRun h;
  const std::string script = std::string(kHoldFromStart) + R"(
{"at":2.5,"click":"UIProc.onClickSmartRestart"}
{"at":2.6,"press":false}
{"at":3.5,"press":true}
{"at":5.9,"click":"WndGameOver.onClickContinueCancel"}
{"at":6.0,"click":"UIProc.onClickSmartRestart"})";
  auto r = h.Run(Answered(h, {"--seconds", "9", "--seed", "3", "--script", h.WriteFile("r.jsonl", script)}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<int> levels;
  for (const auto& e : GameCalls(r, "Restart")) levels.push_back(e["level"].get<int>());
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2})) << "start, restart, then the level is skipped";
  ASSERT_EQ(r.Events("click", "target", "UIProc.onClickSmartRestart").size(), 2u);
  // The HUD after the first restart shows an empty bar and a score of 0.
  const double restartAt = GameCalls(r, "Restart")[1]["t"].get<double>();
  bool zero = false;
  for (const auto& e : r.Events("hud"))
    if (e["t"].get<double>() == restartAt) zero = zero || (e["progress"] == 0.0 && e["score"] == 0);
  EXPECT_TRUE(zero);
}

TEST(ScreensScenario, NextLevelKeepsTheRunningScoreAndX2AdvancesTwoSecondsAfterTheRewardWithoutAnInterstitial) {
  HarnessRun h;
  const std::string preset = h.WriteFile("p.json", R"({"ad_counter": 5})");
  // The built-in player wins level 1 and takes "no thanks": level 2 starts with the score kept.
  auto plain = h.Run({"--seconds", "10", "--seed", "3", "--autoplay", "--preset", preset});
  ASSERT_EQ(plain.exitCode, 0) << plain.stderrText;
  const auto finish = GameCalls(plain, "onFinish");
  ASSERT_FALSE(finish.empty());
  const int kept = finish[0]["score"].get<int>();
  ASSERT_GT(kept, 0);
  const auto restarts = GameCalls(plain, "Restart");
  ASSERT_GE(restarts.size(), 2u);
  EXPECT_EQ(restarts[1]["level"], 2);
  bool shown = false;
  for (const auto& e : plain.Events("hud"))
    if (e["t"] == restarts[1]["t"]) shown = shown || e["score"] == kept;
  EXPECT_TRUE(shown) << "the HUD of level 2 shows the running score " << kept;

  // The same win, then x2: the level advances 2 s after the reward and no interstitial shows.
  const double won = finish[0]["t"].get<double>();
  HarnessRun h2;
  const std::string script = std::string(R"({"at":)") + std::to_string(won + 0.1) + R"(,"autoplay":false})" + "\n" +
                             std::string(R"({"at":)") + std::to_string(won + 0.4) +
                             R"(,"click":"UIProc.onClickNext","arg":true})";
  auto x2 = h2.Run({"--seconds", std::to_string(won + 6), "--seed", "3", "--autoplay", "--preset",
                    h2.WriteFile("p.json", R"({"ad_counter": 5})"), "--script", h2.WriteFile("x2.jsonl", script)});
  ASSERT_EQ(x2.exitCode, 0) << x2.stderrText;
  const auto reward = x2.Events("ad", "event", "reward");
  ASSERT_EQ(reward.size(), 1u);
  const auto next = GameCalls(x2, "Restart");
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[1]["level"], 2);
  EXPECT_NEAR(next[1]["t"].get<double>() - reward[0]["t"].get<double>(), 2.0, 0.05);
  for (const auto& e : x2.Events("ad", "format", "interstitial")) EXPECT_NE(e["event"], "show") << e.dump();
}

}  // namespace

// Where the parts meet, in the real program: one death is handled once, a press with no
// screen position reaches the game only where a touch of the play area would, a double tap on
// a result screen runs its continuation once, and nothing reaches the attribution service
// before the consent step completes. Each case is a run that went wrong once, with its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness_run.h"

using qptest::HarnessRun;
using qptest::RunResult;

namespace {

double T(const nlohmann::ordered_json& e) { return e["t"].get<double>(); }

// A press at `from`, released `hold` later, again every `every` seconds up to `until`.
std::string Presses(double from, double hold, double every, double until) {
  std::ostringstream s;
  for (double t = from; t <= until + 1e-9; t += every)
    s << "{\"at\":" << t << ",\"press\":true}\n{\"at\":" << t + hold << ",\"press\":false}\n";
  return s.str();
}

// Whether the screen of that class was shown at time t, by its Show calls so far.
bool ShownAt(const RunResult& r, const std::string& screen, double t) {
  bool shown = false;
  for (const auto& e : r.Events("screen", "name", screen)) {
    if (T(e) > t) break;
    shown = e["visible"].get<bool>();
  }
  return shown;
}

// A run of level 1 (terms answered) with that seed and script.
RunResult Answered(const HarnessRun& h, int seed, double seconds, const std::string& script) {
  return h.Run({"--seed", std::to_string(seed), "--seconds", std::to_string(seconds), "--preset", h.TermsAnswered(),
                "--script", h.WriteFile("s.jsonl", script)});
}

struct DeathCase {
  const char* name;
  int seed;
  std::string script;
  double seconds;
  friend void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name << " (seed " << c.seed << ")"; }
};

class DeathScenario : public testing::TestWithParam<DeathCase> {};

// No second game over for one death: not from a press that met two wall parts in one physics
// step, nor from presses after the death that drove the broken ball on to the next wall.
TEST_P(DeathScenario, OneDeathIsOneGameOver) {
  const DeathCase& c = GetParam();
  HarnessRun h;
  const auto r = Answered(h, c.seed, c.seconds, c.script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto crashes = r.Events("game", "call", "onCrash");
  ASSERT_EQ(crashes.size(), 1u) << c.name << ": the second at " << T(crashes.back());
  EXPECT_EQ(r.Events("analytics", "name", "LEVEL_FAIL").size(), 1u) << c.name;
  EXPECT_EQ(r.Events("sound", "id", "game_over").size(), 1u) << c.name;
  EXPECT_GT(crashes[0]["score"].get<int>(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeathScenario,
                         testing::Values(DeathCase{"two wall parts in one step", 23, Presses(0.8, 0.35, 0.7, 5.4), 7},
                                         DeathCase{"presses after the death", 4242,
                                                   "{\"at\":1.0,\"press\":true}\n{\"at\":1.7,\"press\":false}\n" +
                                                       Presses(2.0, 0.2, 0.4, 11.6),
                                                   12}),
                         [](const auto& info) { return std::to_string(info.index); });

// A covered game takes no press: the shop is open, or the terms popup of a first launch waits
// for its answer.
TEST(SeamsScenario, APressWithNoPositionDoesNotPlayUnderAScreen) {
  {
    HarnessRun h;
    const auto r = Answered(h, 1, 5,
                            "{\"at\":1.0,\"click\":\"WndMainMenu.onClickShop\"}\n"
                            "{\"at\":2.0,\"press\":true}\n{\"at\":4.0,\"press\":false}\n");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(ShownAt(r, "wndShop", 3.0));
    EXPECT_TRUE(r.Events("game", "call", "onBrickCrash").empty()) << "the level played under the shop";
  }
  HarnessRun h;
  const auto r =
      h.Run({"--seed", "1", "--seconds", "4", "--script", h.WriteFile("s.jsonl", Presses(0.5, 0.6, 1.0, 3.0))});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.Events("consent", "step", "accepted").size(), 0u);
  EXPECT_TRUE(r.Events("game", "call", "onBrickCrash").empty()) << "level 1 played before the terms were answered";
}

// The same presses on a touch of the play area do play: the harness's touch goes through the
// hit test like a finger.
TEST(SeamsScenario, ATouchOfThePlayAreaPlaysAndATouchOnAButtonTapsIt) {
  HarnessRun h;
  const auto r = Answered(h, 1, 4, "{\"at\":1.0,\"touch\":true,\"x\":540,\"y\":960}\n{\"at\":1.3,\"touch\":false}\n");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(r.Events("game", "call", "onBrickCrash").empty());
  EXPECT_FALSE(ShownAt(r, "WndMainMenu", 1.1)) << "the first touch leaves the menu";

  // The shop button of the main menu sits 300 px above the bottom, in the middle; it acts
  // when the finger is lifted over it.
  HarnessRun b;
  const auto shop =
      Answered(b, 1, 2, "{\"at\":1.0,\"touch\":true,\"x\":540,\"y\":1620}\n{\"at\":1.1,\"touch\":false}\n");
  ASSERT_EQ(shop.exitCode, 0) << shop.stderrText;
  EXPECT_FALSE(ShownAt(shop, "wndShop", 1.05));
  EXPECT_TRUE(ShownAt(shop, "wndShop", 1.2));
  EXPECT_TRUE(shop.Events("game", "call", "onBrickCrash").empty()) << "a tap on a button does not play";
}

// A bonus stage that did not fill the cup ends on the win screen; presses there keep the
// balls for the next stage (the player pressed on at 31.5 s with this seed and lost them).
TEST(SeamsScenario, PressesOnTheWinScreenNeverPourTheCup) {
  HarnessRun h;
  const auto r = h.Run({"--autoplay", "--seed", "1", "--seconds", "36", "--preset",
                        h.TermsAnswered(R"({"curr_level":2,"cupp_balls":9})"), "--script",
                        h.WriteFile("s.jsonl", Presses(28.0, 0.2, 0.5, 35.0))});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  int last = 9, wins = 0;
  for (const auto& e : r.Events("store", "key", "cupp_balls")) {
    const int v = e["value"].get<int>();
    if (v < last) {
      EXPECT_FALSE(ShownAt(r, "wndGameWin", T(e))) << "poured on the win screen at " << T(e);
    }
    last = v;
  }
  for (const auto& e : r.Events("screen", "name", "wndGameWin")) wins += e["visible"].get<bool>();
  EXPECT_GE(wins, 2) << "both bonus stages ended on the win screen";
}

// Two taps on "no thanks" in one frame while the interstitial is coming up: level 2 follows
// level 1, and nothing is built after it until it is played.
TEST(SeamsScenario, ADoubleTapOnNextGoesOnOneLevel) {
  HarnessRun h;
  const auto r =
      h.Run({"--seed", "7", "--seconds", "10", "--preset", h.TermsAnswered(R"({"ad_counter":5})"), "--script",
             h.WriteFile("s.jsonl",
                         "{\"at\":0.5,\"press\":true}\n{\"at\":6.0,\"press\":false}\n"
                         "{\"at\":6.35,\"click\":\"UIProc.onClickNext\",\"arg\":false}\n"
                         "{\"at\":6.35,\"click\":\"UIProc.onClickNext\",\"arg\":false}\n")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.Events("ad", "event", "shown").size(), 1u) << "the interstitial came";
  std::vector<int> levels;
  for (const auto& e : r.Events("store", "key", "curr_level")) levels.push_back(e["value"].get<int>());
  EXPECT_EQ(levels, std::vector<int>{2});
  EXPECT_EQ(r.Events("build").size(), 2u);
}

std::vector<std::string> RecordLines(const HarnessRun& h) {
  std::ifstream f(h.DataDir() + "/attribution.jsonl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// A first start on a milestone level while the consent form is up: the milestone waits for
// the consent step, then goes once, after the service has started.
TEST(SeamsScenario, TheLevelMilestoneWaitsForConsent) {
  {
    HarnessRun h;
    const auto r =
        h.Run({"--seconds", "3", "--cmp", "required", "--preset", h.WriteFile("p.json", R"({"curr_level":10})")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(r.Events("analytics", "via", "GameAnalytics").empty());
    EXPECT_TRUE(RecordLines(h).empty()) << RecordLines(h).front();
  }
  HarnessRun h;
  const auto r = h.Run({"--seconds", "4", "--cmp", "required", "--preset",
                        h.WriteFile("p.json", R"({"curr_level":10})"), "--script",
                        h.WriteFile("s.jsonl",
                                    "{\"at\":1.0,\"click\":\"GDPRWindowController.onClickAccept\"}\n"
                                    "{\"at\":2.0,\"click\":\"ConsentFormScreen.onClickConsent\"}\n")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto settled = r.Events("consent", "step", "settled");
  ASSERT_EQ(settled.size(), 1u);
  const auto milestones = r.Events("analytics", "via", "GameAnalytics");
  ASSERT_EQ(milestones.size(), 1u);
  EXPECT_EQ(milestones[0]["name"], "level_10_start");
  EXPECT_GE(T(milestones[0]), T(settled[0]));
  // The attribution record: the service's start, then the milestone, never before it.
  std::vector<std::string> names;
  for (const auto& l : RecordLines(h)) {
    const auto j = nlohmann::json::parse(l);
    EXPECT_FALSE(j.value("before_start", false)) << l;
    names.push_back(j["name"].get<std::string>());
  }
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "start");
  EXPECT_EQ(std::count(names.begin(), names.end(), "level_10_start"), 1);
}

}  // namespace

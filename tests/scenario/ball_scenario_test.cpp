// The ball in the real game, through the harness: a wall met by a fresh press kills at once;
// after a smashed ring the grace time decides between surviving and dying; the fire starts on
// the ring the charge rule gives and burns two seconds; the finish wins once without glass
// and opens the bonus stage with it; the built-in player wins level 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "harness_run.h"

using qptest::HarnessRun;
using qptest::RunResult;

namespace {

constexpr const char* kSeed = "4242";

// Remote settings that make a level wall-free, also present from the first build (the cached
// document is read at start-up, before the fetch answers).
void WallFree(const HarnessRun& h, int level) {
  const std::string doc = "{\"z_" + std::to_string(level) + "_lvl_start_empty\": 400}";
  h.WriteFile("remote_config.json", doc);
  h.WriteFile("remote.json", doc);
}

std::string Script(const std::vector<std::pair<double, bool>>& presses) {
  std::string s;
  for (auto [at, down] : presses)
    s += "{\"at\":" + std::to_string(at) + ",\"press\":" + (down ? "true" : "false") + "}\n";
  return s;
}

std::vector<nlohmann::ordered_json> GameCalls(const RunResult& r, const std::string& call) {
  return r.Events("game", "call", call);
}

double T(const nlohmann::ordered_json& e) { return e["t"].get<double>(); }

// The ring smashes between two times, and the first crash after a time.
int SmashesBetween(const RunResult& r, double from, double to) {
  int n = 0;
  for (const auto& e : GameCalls(r, "onBrickCrash")) n += T(e) > from && T(e) <= to;
  return n;
}
std::optional<double> FirstCrashAfter(const RunResult& r, double from) {
  for (const auto& e : GameCalls(r, "onCrash"))
    if (T(e) > from) return T(e);
  return std::nullopt;
}

RunResult RunSeeded(const HarnessRun& h, double seconds, const std::string& script,
                    std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--seed",    kSeed,
                                   "--seconds", std::to_string(seconds),
                                   "--now",     "2025-03-01T10:00:00",
                                   "--script",  h.WriteFile("script.jsonl", script)};
  args.insert(args.end(), extra.begin(), extra.end());
  // The player has answered the terms popup: until then no press reaches the game.
  if (std::find(args.begin(), args.end(), "--preset") == args.end())
    args.insert(args.end(), {"--preset", h.TermsAnswered()});
  return h.Run(args);
}

// Holding from 1 s on the default level 1 smashes the wall-free top and then meets a wall:
// after the grace time the held ball dies.
struct HeldRun {
  RunResult r;
  double crash = 0;  // the death
  double lastSmash = 0;
};

HeldRun HoldOn() {
  HarnessRun h;
  HeldRun run{RunSeeded(h, 12, Script({{1.0, true}, {11.0, false}}))};
  const auto crash = FirstCrashAfter(run.r, 1.0);
  if (crash) run.crash = *crash;
  for (const auto& e : GameCalls(run.r, "onBrickCrash"))
    if (T(e) < run.crash) run.lastSmash = T(e);
  return run;
}

TEST(BallScenario, HoldingOnAWallAfterSmashedRingsDiesAfterTheGrace) {
  const HeldRun run = HoldOn();
  ASSERT_EQ(run.r.exitCode, 0) << run.r.stderrText;
  ASSERT_GT(run.crash, 1.0) << "the held ball never met a wall";
  EXPECT_GE(SmashesBetween(run.r, 1.0, run.crash), 6);  // the wall-free top went first
  // The contact came after the last smash, and the death at least 0.1 s after the contact.
  EXPECT_GE(run.crash - run.lastSmash, 0.1 - 1e-3);
  EXPECT_EQ(GameCalls(run.r, "onCrash").size(), 1u);
}

TEST(BallScenario, ReleasingWithinTheGraceSurvives) {
  const HeldRun held = HoldOn();
  ASSERT_GT(held.crash, 1.0);
  // The same run up to the contact, released inside the grace: the contact was at least
  // 0.1 s before the held death.
  const double release = held.crash - 0.05;
  HarnessRun h;
  RunResult r = RunSeeded(h, release + 1.5, Script({{1.0, true}, {release, false}}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(FirstCrashAfter(r, 1.0)) << "released within the grace time, the ball must live";
  EXPECT_EQ(SmashesBetween(r, 1.0, release), SmashesBetween(held.r, 1.0, release));
}

// After a survived wall the ball bounces on the walled ring, which turns under it; presses at
// several moments later. Whenever a press meets a wall before smashing a ring, the ball dies
// at the contact: a release just after that moment does not save it. Whenever it smashed a
// ring first, the death waits for the grace time.
TEST(BallScenario, APressThatMeetsAWallBeforeAnyRingDiesAtOnce) {
  const HeldRun held = HoldOn();
  ASSERT_GT(held.crash, 1.0);
  const double release = held.crash - 0.05;
  auto run = [&](std::vector<std::pair<double, bool>> presses) {
    HarnessRun h;
    presses.insert(presses.begin(), {{1.0, true}, {release, false}});
    return RunSeeded(h, presses.back().first + 1.0, Script(presses));
  };
  std::optional<std::pair<double, double>> fresh;  // press, crash
  for (double wait = 0.3; wait < 3.6 && !fresh; wait += 0.25) {
    const double press = release + wait;
    RunResult r = run({{press, true}});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto crash = FirstCrashAfter(r, press - 1e-6);
    if (!crash) continue;
    if (SmashesBetween(r, press - 1e-6, *crash) == 0) {
      EXPECT_LE(*crash - press, 0.25) << "press at " << press;
      fresh = {press, *crash};
      continue;
    }
    double last = 0;
    for (const auto& e : GameCalls(r, "onBrickCrash"))
      if (T(e) <= *crash) last = T(e);
    EXPECT_GE(*crash - last, 0.1 - 1e-3) << "press at " << press;
  }
  ASSERT_TRUE(fresh) << "no press met the wall in a whole turn of the tower";
  RunResult r = run({{fresh->first, true}, {fresh->second + 0.03, false}});
  const auto crash = FirstCrashAfter(r, fresh->first - 1e-6);
  ASSERT_TRUE(crash) << "a release right after the contact saved a ball that had smashed nothing";
  EXPECT_NEAR(*crash, fresh->second, 1e-6);
}

TEST(BallScenario, FireStartsOnTheRingOfTheChargeRuleAndBurnsTwoSeconds) {
  HarnessRun h;
  const int level = 29;  // a looped level: 102 rings
  WallFree(h, level);
  h.WriteFile("preset.json", "{\"cons\": 1, \"curr_level\": " + std::to_string(level) + "}");
  RunResult r = RunSeeded(h, 12, Script({{1.0, true}, {11.0, false}}),
                          {"--remote", h.DataDir() + "/remote.json", "--preset", h.DataDir() + "/preset.json"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto smashes = GameCalls(r, "onBrickCrash");
  ASSERT_GE(smashes.size(), 90u);
  std::vector<double> times;
  for (const auto& e : smashes) times.push_back(T(e));
  // Worked by hand from this run's smash times: the held ball smashes a ring every 0.033 to
  // 0.067 s. The sixth ring (number 5, at 1.333 s) starts the charge at 0.1; each ring adds
  // 0.05 and the charge drains 0.3 a second, so after ring n it holds about
  // 0.1 + 0.05 (n - 5) - 0.3 (t - 1.333): 0.965 after ring 29 (2.450 s), 1.005 after ring 30
  // (2.483 s), which lights the fire.
  constexpr size_t kLightingRing = 30;
  ASSERT_GT(times.size(), kLightingRing);
  EXPECT_NEAR(times[5], 1.333, 1e-6);
  EXPECT_NEAR(times[29], 2.450, 1e-6);
  const double lit = times[kLightingRing];
  EXPECT_NEAR(lit, 2.483, 1e-6);
  const auto fireStart = r.Events("sound", "id", "fire_start");
  ASSERT_EQ(fireStart.size(), 1u);
  EXPECT_NEAR(T(fireStart[0]), lit, 1e-6) << "the fire lights on ring " << kLightingRing;
  // Points: 1 a ring until the fire burns, 2 while it burns (the ring that lights it still 1).
  for (size_t i = 1; i < smashes.size(); ++i) {
    const int points = smashes[i]["score"].get<int>() - smashes[i - 1]["score"].get<int>();
    const double t = times[i];
    if (i <= kLightingRing) {
      EXPECT_EQ(points, 1) << "ring " << i << " before the fire";
    } else if (t < lit + 2.0 - 0.02) {
      EXPECT_EQ(points, 2) << "ring " << i << " at " << t << " inside the fire lit at " << lit;
    } else if (t > lit + 2.0 + 0.04 && t < lit + 2.5) {
      EXPECT_EQ(points, 1) << "ring " << i << " at " << t << " after the fire";
    }
  }
}

TEST(BallScenario, LandingOnTheFinishWithoutGlassWinsOnce) {
  HarnessRun h;
  WallFree(h, 1);
  // Hold through the tower, bounce on the finish, press onto it again.
  RunResult r = RunSeeded(h, 9, Script({{1.0, true}, {5.0, false}, {6.0, true}, {7.0, false}}),
                          {"--remote", h.DataDir() + "/remote.json"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto builds = r.Events("build");
  ASSERT_FALSE(builds.empty());
  EXPECT_EQ(builds.front()["glass"], false);
  EXPECT_EQ(GameCalls(r, "onFinish").size(), 1u);
  EXPECT_TRUE(GameCalls(r, "onFinishFirst").empty());
  EXPECT_TRUE(GameCalls(r, "onCrash").empty());
  size_t completes = 0;
  for (const auto& e : r.Events("analytics", "name", "LEVEL_COMPL")) completes += e["via"] == "Analytics";
  EXPECT_EQ(completes, 1u);
}

TEST(BallScenario, WithGlassTheFinishOpensTheBonusStageAndTouchesNoLongerDriveTheBall) {
  HarnessRun h;
  WallFree(h, 2);
  h.WriteFile("preset.json", "{\"cons\": 1, \"curr_level\": 2}");
  RunResult r = RunSeeded(h, 8, Script({{1.0, true}, {4.5, false}, {5.0, true}, {5.5, false}, {6.0, true}}),
                          {"--remote", h.DataDir() + "/remote.json", "--preset", h.DataDir() + "/preset.json"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto builds = r.Events("build");
  ASSERT_FALSE(builds.empty());
  ASSERT_EQ(builds.front()["glass"], true) << "level 2 with locked skins keeps the finish glass";
  const auto first = GameCalls(r, "onFinishFirst");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(GameCalls(r, "onCrash").empty());
  // The ball falls freely into the bonus stage: no more bounces and no win from the landing.
  for (const auto& e : r.Events("sound", "id", "jump"))
    EXPECT_LT(T(e), T(first[0])) << "a bounce after the glass broke";
  for (const auto& e : GameCalls(r, "onFinish")) EXPECT_GT(T(e), T(first[0]) + 0.5);
}

TEST(BallScenario, TheBuiltInPlayerWinsLevelOne) {
  HarnessRun h;
  RunResult r = h.Run({"--autoplay", "--seconds", "120", "--seed", kSeed});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(r.Events("analytics", "name", "LEVEL_COMPL").empty()) << "no level completed in 120 s";
}

}  // namespace

// The run controller through the real program: attempts, pitch, the running score across
// levels, and the once-only level end.
#include <gtest/gtest.h>

#include <map>

#include "harness_run.h"

using qptest::HarnessRun;

namespace {

int Attempt(const nlohmann::ordered_json& e) { return e["params"]["attempt"].get<int>(); }

}  // namespace

TEST(GameScenario, FirstStartCarriesAttemptOneAndItsEndAttemptTwo) {
  HarnessRun h;
  // Hold from the start: the ball smashes down until a wall ends the run (or the finish does).
  auto r = h.Run({"--seconds", "25", "--seed", "1", "--preset", h.TermsAnswered(), "--script",
                  h.WriteFile("s.jsonl", "{\"at\":0.5,\"press\":true}\n")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto starts = r.Events("analytics", "name", "LEVEL_START");
  ASSERT_GE(starts.size(), 1u);
  EXPECT_EQ(starts[0]["via"], "Analytics");
  EXPECT_EQ(Attempt(starts[0]), 1);
  auto fails = r.Events("analytics", "name", "LEVEL_FAIL");
  auto wins = r.Events("analytics", "name", "LEVEL_COMPL");
  ASSERT_FALSE(fails.empty() && wins.empty()) << "holding from the start ends the level one way or the other";
  // Either ending serves, since both carry the attempt and the level; the first fail is taken when
  // there is one, else the first win.
  const auto& end = fails.empty() ? wins[0] : fails[0];
  // The start reports the counter before it is raised and the end reads it afterwards, so one play
  // of the level gives 1, then 2.
  EXPECT_EQ(Attempt(end), 2) << "the stored counter was raised at the start";
  EXPECT_EQ(end["params"]["level"], 1);
}

TEST(GameScenario, BreakPitchRisesWithFastSmashingAndNeverDropsBelowOne) {
  HarnessRun h;
  auto r = h.Run({"--seconds", "25", "--seed", "1", "--preset", h.TermsAnswered(), "--script",
                  h.WriteFile("s.jsonl", "{\"at\":0.5,\"press\":true}\n")});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto bricks = r.Events("sound", "id", "brick");
  // Without a minimum, the loop below would pass on a trace with no brick sounds.
  ASSERT_GE(bricks.size(), 3u);
  double top = 0;
  for (const auto& b : bricks) {
    EXPECT_GE(b["pitch"].get<double>(), 1.0);
    top = std::max(top, b["pitch"].get<double>());
  }
  EXPECT_GT(top, 1.1) << "rings smashed in a row raise the tone";
}

TEST(GameScenario, RunningScoreCarriesAcrossWinsAndResetsAtAGameOver) {
  HarnessRun h;
  // A player with a person's hands that misses a fifth of the walls: on this seed it wins the
  // first two levels and then crashes with a running score, among other wins and crashes.
  auto r = h.Run({"--seconds", "120", "--seed", "1", "--skill", "180,40,0.2"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto games = r.Events("game");
  std::map<int, int> finishes;
  int carried = 0, resets = 0;
  std::string lastEnd;
  int scoreAtEnd = 0, best = 0;
  for (const auto& e : games) {
    const std::string call = e["call"];
    const int score = e["score"];
    if (call == "onFinish") {
      ++finishes[e["level"].get<int>()];
      lastEnd = call;
      scoreAtEnd = score;
    } else if (call == "onCrash") {
      lastEnd = call;
      scoreAtEnd = score;
    } else if (call == "Restart" && !lastEnd.empty()) {
      if (lastEnd == "onFinish") {
        EXPECT_EQ(score, scoreAtEnd) << "a won level's score goes on into the next";
        carried += scoreAtEnd > 0;
      } else {
        EXPECT_EQ(score, 0) << "a game over starts the running score again";
        resets += scoreAtEnd > 0;
      }
      lastEnd.clear();
    }
  }
  EXPECT_GE(carried, 2) << "wins whose score went on into the next level";
  EXPECT_GE(resets, 1) << "game overs with a running score to lose";
  for (auto [level, n] : finishes) EXPECT_EQ(n, 1) << "level " << level << " ends once";
  for (const auto& s : r.Events("store", "key", "best_scores")) {
    EXPECT_GT(s["value"].get<int>(), best) << "the best score only rises";
    best = s["value"].get<int>();
  }
  EXPECT_GT(best, 0);
}

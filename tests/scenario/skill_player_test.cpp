// The skill player (--skill) through the real program: its option is checked, it plays the
// tower (rings break, the level ends), it traces what it saw, and a seed repeats its run.
#include <gtest/gtest.h>

#include "tests/scenario/harness_run.h"

namespace {

using qptest::HarnessRun;

TEST(SkillPlayer, ABadSkillStopsTheRunWithOneLine) {
  HarnessRun h;
  // The cases cover too few and too many fields, an empty field, a non-number, a third value of
  // 1.5 and a first value of -5. Each failure message carries the option text, so a broken case
  // can be told from the others.
  for (const char* bad : {"180,40", "180,40,1.5", "a,40,0.1", "180,40,0.1,3", "-5,10,0", "180,,0.1"}) {
    auto r = h.Run({"--seconds", "0.1", "--skill", bad});
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.stderrText.find("--skill"), std::string::npos) << r.stderrText;
  }
}

TEST(SkillPlayer, PlaysALevelAndRepeatsItWithTheSameSeed) {
  std::vector<std::vector<nlohmann::ordered_json>> games;
  for (int run = 0; run < 2; ++run) {
    // A new harness for each pass keeps the second run from starting with what the first one
    // stored, which would make the two event lists differ for a reason other than the seed.
    HarnessRun h;
    const std::string preset = h.WriteFile("p.json", R"({"curr_level": 3})");
    auto r = h.Run({"--seconds", "40", "--seed", "5", "--preset", preset, "--skill", "180,40,0.01", "--ads",
                    "interstitial=none,rewarded=none,banner=none,mrec=none"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_GT(r.Events("game", "call", "onBrickCrash").size(), 10u) << "it presses and breaks rings";
    // Either ending will do: a crash or a finished level each count as one, so the check does not
    // depend on how well this skill plays.
    const auto ends = r.Events("game", "call", "onCrash").size() + r.Events("game", "call", "onFinishFirst").size();
    EXPECT_GE(ends, 1u) << "an attempt ended in 40 s";
    const auto rings = r.Events("player", "what", "ring");
    ASSERT_GE(rings.size(), 30u) << "the first 30 rings are on screen at the start";
    int walls = 0;
    for (const auto& e : rings) {
      EXPECT_LT(e["walls"].get<int>(), e["parts"].get<int>()) << "a ring always has a gap";
      walls += e["walls"].get<int>();
    }
    EXPECT_GT(walls, 0) << "level 3 has walls";
    games.push_back(r.Events("game"));
  }
  // Whole game events are compared in order, so a changed field, an extra event or a swapped pair
  // breaks the match.
  EXPECT_EQ(games[0], games[1]);
}

}  // namespace

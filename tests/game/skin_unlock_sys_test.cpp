// The eleven skin goals over a real progress store: seeding of the counters for players who
// installed earlier, the goal table at its thresholds, the counting of played, lost and won
// levels, and the goal lines through the translation dictionary.
#include <gtest/gtest.h>

#include "engine/platform/device_info.h"
#include "engine/platform/system_language.h"
#include "screens/simple_loc_proc.h"
#include "skins_fixture.h"

namespace {

using eng::DateTime;
using qp::SkinUnlockSys;

// Drives the goal system over the fixture's progress store, on launches dated relative to one
// install day. A test writes counters or calls the game events, relaunches where the date matters,
// then reads back stored counters, progress fractions and goal lines. Launch drops the old goal
// object but keeps the store, and the next Goals() call creates a new one, which is when seeding
// can happen; so the order of Launch, the writes and Goals() decides what is seeded.
class SkinUnlockSysTest : public qptest::SkinsWorld {
 protected:
  const DateTime kInstall{2026, 5, 1, 10, 0, 0};
  // An absent key reads as -1, which tells "never written" apart from a counter that holds 0.
  int Key(const char* key) { return S().GetParamInt(key, -1); }
};

TEST_F(SkinUnlockSysTest, CountersAreSeededFromProgressOnlyForPlayersOfTwoDaysOrMore) {
  // Expected values after the second launch; -1 means the key must stay unwritten. Level 20 gives
  // 24 games played (1.2 times the level), and best score 400 gives a best single game of 100 (a
  // quarter).
  struct Case {
    int daysLater;
    int playTotal, complete, levelScoreBest;
  };
  // Level 20 and best score 400 when the goal system first runs.
  for (const Case c : {Case{2, 24, 20, 100}, Case{5, 24, 20, 100}, Case{1, -1, -1, -1}, Case{0, -1, -1, -1}}) {
    SCOPED_TRACE(c.daysLater);
    Launch(kInstall);
    S().level(20);
    S().bestScores(400);
    Launch(kInstall.AddDays(c.daysLater));
    // Called for its side effect: this creates the goal object, which seeds and sets kFirst.
    // Without it the keys below would still be absent.
    Goals();
    EXPECT_EQ(Key(SkinUnlockSys::kFirst), 1);
    EXPECT_EQ(Key(SkinUnlockSys::kPlayTotal), c.playTotal);
    EXPECT_EQ(Key(SkinUnlockSys::kComplete), c.complete);
    EXPECT_EQ(Key(SkinUnlockSys::kLevelScoreBest), c.levelScoreBest);
    EXPECT_GE(Goals().GetItemProgress(1), 1.0f);  // best score 400 of 300
    // All cases share one store, so a kFirst left behind would stop the next case from seeding.
    for (const char* k : {SkinUnlockSys::kFirst, SkinUnlockSys::kPlayTotal, SkinUnlockSys::kComplete,
                          SkinUnlockSys::kLevelScoreBest, "curr_level", "best_scores"})
      S().DeleteParam(k);
  }
}

TEST_F(SkinUnlockSysTest, SeedingRunsOnceAndLeavesLaterCountsAlone) {
  Launch(kInstall);
  S().level(30);
  Launch(kInstall.AddDays(3));
  Goals().GameOver();
  // Level 30 seeds 36 games and the lost game adds one. Seeding again on day 4, still at level 30,
  // would put 36 back.
  EXPECT_EQ(Key(SkinUnlockSys::kPlayTotal), 37);
  Launch(kInstall.AddDays(4));
  Goals();
  EXPECT_EQ(Key(SkinUnlockSys::kPlayTotal), 37);
}

TEST_F(SkinUnlockSysTest, CrashContinueAndWinCountTwoGamesOneLostOneWon) {
  Launch(kInstall);
  SkinUnlockSys::m_localScore = 150;
  Goals().GameOver();
  // The finished game's score must be cleared here: 150 carried into the next game plus its 30
  // would make 180 and wrongly beat the best.
  EXPECT_EQ(SkinUnlockSys::m_localScore, 0);
  EXPECT_EQ(Key(SkinUnlockSys::kLevelScoreBest), 150);
  Goals().LevelScores(30);
  Goals().LevelCompleted(1);
  EXPECT_EQ(SkinUnlockSys::m_localScore, 0);
  EXPECT_EQ(Key(SkinUnlockSys::kLevelScoreBest), 150);  // 30 does not beat it
  EXPECT_EQ(Key(SkinUnlockSys::kPlayTotal), 2);
  EXPECT_EQ(Key(SkinUnlockSys::kGameOver), 1);
  EXPECT_EQ(Key(SkinUnlockSys::kComplete), 1);
}

TEST_F(SkinUnlockSysTest, LevelGoalsCountCompletedLevelsWhileTheCounterShowsTheLevel) {
  Launch(kInstall);
  struct Case {
    int level, skin;
    bool unlocked;
    const char* line;
  };
  // The stored level is the one being played, so level 70 means 69 completed: the line already
  // reads 70/70 while the skin stays locked until level 71.
  for (const Case c :
       {Case{70, 5, false, "Complete 70 levels!\n70/70"}, Case{71, 5, true, "Complete 70 levels!\n71/70"},
        Case{100, 8, false, "Complete 100 levels!\n100/100"}, Case{101, 8, true, "Complete 100 levels!\n101/100"},
        Case{151, 11, true, "Complete 150 levels!\n151/150"}}) {
    SCOPED_TRACE(c.level);
    S().level(c.level);
    EXPECT_EQ(Goals().GetItemProgress(c.skin) >= 1, c.unlocked);
    EXPECT_EQ(Goals().GetItemProgressTxt(c.skin), c.line);
  }
}

TEST_F(SkinUnlockSysTest, EveryGoalReadsItsOwnCounter) {
  Launch(kInstall);
  // This must come before the day 2 launch. It sets kFirst on the install day; otherwise the goal
  // object created on day 2 would seed from level 36 and could replace the 25 and 50 set below.
  Goals();  // created on the first day: nothing to seed
  S().bestScores(150);
  S().SetParam(SkinUnlockSys::kLevelScoreBest, 50);
  S().SetParam(SkinUnlockSys::kPlayTotal, 25);
  S().SetParam("ad_impr_rewarded", 4);
  S().level(36);
  // Both launches are needed, because going straight to day 2 would leave a gap and break the run.
  Launch(kInstall.AddDays(1));
  Launch(kInstall.AddDays(2));  // the third calendar day in a row
  struct Case {
    int skin;
    float progress;
    const char* line;
  };
  // Skins 1, 3 and 9 divide the same best score of 150 by 300, 500 and 1000. Skin 5 has 35
  // completed levels of 70, hence 0.5 beside a line of 36/70. Skin 0 is complete without a line,
  // and indexes with no goal, 12 and -1, give zero and an empty line.
  for (const Case c :
       {Case{0, 1.0f, ""}, Case{1, 0.5f, "Score 300!\n150/300"}, Case{2, 0.25f, "Score 200 in one game!\n50/200"},
        Case{3, 0.3f, "Score 500!\n150/500"}, Case{4, 0.5f, "Play the game 50 times!\n25/50"},
        Case{5, 0.5f, "Complete 70 levels!\n36/70"}, Case{6, 0.4f, "Watch 10 videos by tapping Continue!\n4/10"},
        Case{7, 1.0f, "Play the game 3 days in a row!\n3/3"}, Case{9, 0.15f, "Score 1000!\n150/1000"},
        Case{10, 3.0f / 7.0f, "Play the game 7 days in a row!\n3/7"}, Case{12, 0.0f, ""}, Case{-1, 0.0f, ""}}) {
    SCOPED_TRACE(c.skin);
    EXPECT_FLOAT_EQ(Goals().GetItemProgress(c.skin), c.progress);
    EXPECT_EQ(Goals().GetItemProgressTxt(c.skin), c.line);
  }
}

// The day goals count days played one after another, not days since the install; a clock
// put right after running ahead neither wipes nor freezes the count.
TEST_F(SkinUnlockSysTest, DayGoalsCountDaysPlayedInARow) {
  struct Case {
    const char* name;
    std::vector<double> launchDays;  // days after the install of each later launch
    int best;                        // skin 7's counter
  };
  // The install launch itself counts as day one. Offsets are from 10:00, so 0.3 is still the
  // install day, while 1 and 1.5 both fall on the next: two days in total.
  const Case cases[] = {
      {"install day only", {}, 1},
      {"three days in a row", {1, 2}, 3},
      {"twice on one day", {0.3, 1, 1.5}, 2},
      {"a week away, then two days", {8, 9}, 2},
      {"a gap breaks the run but the best stays", {1, 2, 5}, 3},
      {"a year ahead, then the right dates", {365, 1, 2}, 2},
      {"the clock before the install", {-3, -2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch(kInstall);
    for (double day : c.launchDays) Launch(kInstall.AddDays(day));
    EXPECT_EQ(Goals().GetItemProgressTxt(7), "Play the game 3 days in a row!\n" + std::to_string(c.best) + "/3");
    // Skins 7 and 10 read the same best run against different targets, so a run of 3 completes one
    // and gives the other 3/7.
    EXPECT_FLOAT_EQ(Goals().GetItemProgress(10), float(c.best) / 7.0f);
    EXPECT_GE(S().DaysFromStart(), 0);
    // Removing the install day as well lets the next case's first launch count as a new install.
    for (const char* k : {"played_day", "days_in_a_row", "days_in_a_row_best", "n_first_start_day"}) S().DeleteParam(k);
  }
}

TEST_F(SkinUnlockSysTest, ProgressIsNotClampedAtOne) {
  Launch(kInstall);
  S().bestScores(600);
  EXPECT_FLOAT_EQ(Goals().GetItemProgress(1), 2.0f);
}

TEST_F(SkinUnlockSysTest, GoalLineIsTranslatedForTheDeviceLanguage) {
  Launch(kInstall);
  auto* loc = scene->CreateObject("Loc")->AddComponent<qp::SimpleLocProc>();
  loc->m_pairs = {{"Score 500!", {"RU:Набери 500!", "DE:Erziele 500!"}}};
  eng::DeviceInfo::Instance().SetLanguage(eng::SystemLanguage::Russian);
  S().bestScores(120);
  // The dictionary key is the goal text alone; the counter is added after translation, so one
  // entry serves every count.
  EXPECT_EQ(Goals().GetItemProgressTxt(3), "Набери 500!\n120/500");
  eng::DeviceInfo::Instance().SetLanguage(eng::SystemLanguage::English);
  // With no English entry the key itself is shown. The language is looked up on each call, so the
  // switch needs no relaunch.
  EXPECT_EQ(Goals().GetItemProgressTxt(3), "Score 500!\n120/500");
}

}  // namespace

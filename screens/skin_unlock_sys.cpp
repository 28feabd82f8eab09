/*
 * Turns counters kept in Stats into unlock progress and goal lines. The end of an attempt, won or
 * lost, passes through FinishAttempt, which banks the score gathered in m_localScore; GoalOf then
 * pairs a skin with its counter, target and text for both getters.
 */
#include "screens/skin_unlock_sys.h"

#include "base/stats.h"
#include "engine/core/log.h"
#include "screens/loc_format.h"
#include "screens/simple_loc_proc.h"

namespace qp {

SkinUnlockSys& SkinUnlockSys::Instance() {
  if (!s_instance) s_instance.reset(new SkinUnlockSys());
  return *s_instance;
}

void SkinUnlockSys::Shutdown() {
  s_instance.reset();
  // Static, so it outlives the instance and is cleared separately.
  m_localScore = 0;
}

SkinUnlockSys::SkinUnlockSys() {
  Stats& stats = Stats::Instance();
  // The stored flag limits the seeding below to once per store, however often the instance is
  // recreated.
  if (stats.GetParamInt(kFirst, 0) != 0) return;
  stats.SetParam(kFirst, 1);
  // A player who installed before the goals existed starts with counters worth their progress.
  if (stats.DaysFromStart() >= 2) {
    const int level = stats.level();
    // Truncated: level 21 with a best score of 900 gives 25 plays, 21 completions and a level best
    // of 225, already past skin 2's target of 200.
    stats.SetParam(kPlayTotal, int(double(level) * 1.2));
    stats.SetParam(kComplete, level);
    stats.SetParam(kLevelScoreBest, stats.bestScores() / 4);
  }
}

void SkinUnlockSys::FinishAttempt() {
  Stats& stats = Stats::Instance();
  // Compared before the reset below, which would otherwise lose the attempt's score.
  if (m_localScore > stats.GetParamInt(kLevelScoreBest, 0)) stats.SetParam(kLevelScoreBest, m_localScore);
  m_localScore = 0;
  stats.ParamIncInt(kPlayTotal, 1);
}

void SkinUnlockSys::LevelCompleted(int level) {
  FinishAttempt();
  Stats::Instance().ParamIncInt(kComplete, 1);
}

void SkinUnlockSys::GameOver() {
  FinishAttempt();
  Stats::Instance().ParamIncInt(kGameOver, 1);
}

SkinUnlockSys::Goal SkinUnlockSys::GoalOf(int i) const {
  const Stats& stats = Stats::Instance();
  const int best = stats.bestScores();
  const int level = stats.level();
  // Days played one after another (the most so far), as the goal lines say.
  const int days = stats.BestDaysInARow();
  switch (i) {
    case 1:
      return {best, 300, "Score 300!"};
    case 2:
      return {stats.GetParamInt(kLevelScoreBest, 0), 200, "Score 200 in one game!"};
    case 3:
      return {best, 500, "Score 500!"};
    case 4:
      return {stats.GetParamInt(kPlayTotal, 0), 50, "Play the game 50 times!"};
    case 5:
      return {level, 70, "Complete 70 levels!"};
    case 6:
      return {stats.GetParamInt("ad_impr_rewarded", 0), 10, "Watch 10 videos by tapping Continue!"};
    case 7:
      return {days, 3, "Play the game 3 days in a row!"};
    case 8:
      return {level, 100, "Complete 100 levels!"};
    case 9:
      return {best, 1000, "Score 1000!"};
    case 10:
      return {days, 7, "Play the game 7 days in a row!"};
    case 11:
      return {level, 150, "Complete 150 levels!"};
    default:
      // The getters' range checks keep them from reaching this zero target, which GetItemProgress
      // would divide by.
      return {0, 0, ""};
  }
}

float SkinUnlockSys::GetItemProgress(int i) const {
  if (i == 0) return 1;
  if (i < 1 || i > kGoalCount) return 0;
  const Goal goal = GoalOf(i);
  const bool levelGoal = i == 5 || i == 8 || i == 11;
  // At level 70 skin 5 yields 69/70 and stays locked, though its goal line reads 70/70; level 71
  // brings it to 1.
  const int done = levelGoal ? goal.counter - 1 : goal.counter;
  return float(done) / float(goal.target);
}

std::string SkinUnlockSys::GetItemProgressTxt(int i) const {
  if (i < 1 || i > kGoalCount) return "";
  const Goal goal = GoalOf(i);
  // The English goal text is also the dictionary key, so changing it in GoalOf loses its
  // translations.
  const LocArg args[] = {goal.counter, goal.target, SimpleLocProc::Localize(goal.text)};
  return CompositeFormat("{2}\n{0}/{1}", args);
}

}  // namespace qp

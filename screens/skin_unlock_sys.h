// The eleven play goals of the shop's first sheet: skin i (1..11) counts as unlocked once its
// goal progress reaches 1 (skin 0 always is). Game reports every won and lost level and adds
// each smashed ring's points to m_localScore; the shop asks for progress and goal lines. The
// counters live in the progress store under "sus_*". One lazily created instance per process;
// Shutdown drops it (tests, app teardown), so the next Instance() seeds afresh from the store.
#pragma once
#include <memory>
#include <string>

namespace qp {

class SkinUnlockSys {
 public:
  static SkinUnlockSys& Instance();
  static void Shutdown();

  // Points gathered in the current level attempt; Game adds to it with the running score.
  static inline int m_localScore = 0;

  // Called by Game.onFinish and Game.onCrash (every crash, also one later continued).
  void LevelCompleted(int level);
  void GameOver();
  void LevelScores(int increment) { m_localScore += increment; }

  // Goal progress of skin i (unclamped, so it may pass 1); 1 for skin 0, 0 past skin 11.
  float GetItemProgress(int i) const;
  // "goal line\ncounter/target" for skins 1..11 (the line translated), "" for any other.
  std::string GetItemProgressTxt(int i) const;

  static constexpr int kGoalCount = 11;

  // Store keys of the counters.
  static constexpr const char* kFirst = "sus_first";
  static constexpr const char* kComplete = "sus_complete";
  static constexpr const char* kPlayTotal = "sus_play_total";
  static constexpr const char* kLevelScoreBest = "sus_lvl_score_best";
  static constexpr const char* kGameOver = "sus_gameover";

 private:
  SkinUnlockSys();
  void FinishAttempt();

  struct Goal {
    int counter;
    int target;
    const char* text;
  };
  // The counter shown and its target for skin i (1..11); the progress of the level goals
  // counts completed levels, one less than the counter shows.
  Goal GoalOf(int i) const;

  static inline std::unique_ptr<SkinUnlockSys> s_instance;
};

}  // namespace qp

// The bonus stage with the built-in player. On a small scene: it taps a full cup once the
// count has settled, and leaves a cup that is not full alone. Through the real program (the
// seeds are chosen so that the split ball hits the plate the case needs): a multiplier of 3 on
// 8 held balls fills the cup and pours 3 + 3 + 3 + 2; a cup that is not full ends the level
// 0.5 s after the last ball; a stack dug through raises the digging level by exactly one and
// the gift unlocks and selects a skin; every bonus stage of a long run ends.
#include <gtest/gtest.h>

#include <cmath>

#include "app/autoplay.h"
#include "harness_run.h"
#include "tests/game/bonus_rig.h"

namespace {

using bonus_test::BonusRig;

class BonusAutoplay : public BonusRig {
 protected:
  void AddPlayer() {
    player = scene.CreateObject("player")->AddComponent<qp::Autoplay>();
    player->m_press = [this](bool down) {
      presses.push_back(down);
      stage.cupp->Touch(down);  // what Game.onClick does once the cup has reported
    };
  }
  void Arrive(int n) {
    for (int i = 0; i < n; ++i) {
      eng::Contact c;
      c.other = Ball(CupTop());
      stage.cupp->OnTriggerEnter(c);
    }
  }
  qp::Autoplay* player = nullptr;
  std::vector<bool> presses;
};

TEST_F(BonusAutoplay, PoursAFullCupWithOneTapAfterItSettles) {
  S().cupBalls(8);
  Build();
  AddPlayer();
  stage.cupp->SetWaitBalls(3);
  Arrive(3);
  Seconds(0.45);
  EXPECT_TRUE(presses.empty()) << "still counting";
  Seconds(0.2);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(presses, (std::vector<bool>{true, false})) << "one tap";
  ASSERT_TRUE(RunUntil([&] { return S().cupBalls() == 0; }, 2.0));
  EXPECT_EQ(WritesOf("cupp_balls"), (std::vector<int>{8, 9, 10, 11, 8, 5, 2, 0}));
  ASSERT_TRUE(RunUntil([&] { return !finishes.empty(); }, 10.0));
  EXPECT_EQ(presses.size(), 2u) << "no tap after the pour";
}

TEST_F(BonusAutoplay, LeavesACupThatIsNotFullAlone) {
  Build();
  AddPlayer();
  stage.cupp->SetWaitBalls(2);
  Arrive(2);
  Seconds(3.0);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_FALSE(filled[0].full);
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(S().cupBalls(), 2);
}

struct Write {
  double t;
  int value;
};

// The values written under key, with their times.
std::vector<Write> Writes(const qptest::RunResult& r, const std::string& key) {
  std::vector<Write> out;
  for (const auto& e : r.Events("store", "key", key))
    if (e.contains("value")) out.push_back({e["t"].get<double>(), e["value"].get<int>()});
  return out;
}
std::vector<int> Values(const std::vector<Write>& w) {
  std::vector<int> out;
  for (const Write& x : w) out.push_back(x.value);
  return out;
}
double FirstGameCall(const qptest::RunResult& r, const std::string& call) {
  auto calls = r.Events("game", "call", call);
  return calls.empty() ? -1 : calls.front()["t"].get<double>();
}

qptest::RunResult RunBonus(const qptest::HarnessRun& h, int held, int seed, int seconds) {
  const std::string preset =
      h.WriteFile("preset.json", "{\"cons\": 1, \"curr_level\": 2, \"cupp_balls\": " + std::to_string(held) + "}");
  return h.Run(
      {"--preset", preset, "--autoplay", "--seed", std::to_string(seed), "--seconds", std::to_string(seconds)});
}

TEST(BonusScenario, MultiplierThreeOnEightHeldFillsTheCupAndPoursThreeThreeThreeTwo) {
  qptest::HarnessRun h;
  const auto r = RunBonus(h, 8, 3, 13);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_GT(FirstGameCall(r, "onFinishFirst"), 0);
  const auto w = Writes(r, "cupp_balls");
  ASSERT_EQ(Values(w), (std::vector<int>{9, 10, 11, 8, 5, 2, 0})) << "the preset's 8 are not traced";
  const auto filled = r.Events("game", "call", "onCuppFilled");
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_NEAR(filled[0]["t"].get<double>() - w[2].t, 0.5, 0.02) << "settled 0.5 s after the third ball";
  EXPECT_EQ(r.Events("sound", "id", "cup_full").size(), 1u);
  for (size_t i = 4; i < w.size(); ++i) EXPECT_NEAR(w[i].t - w[i - 1].t, 0.15, 0.02) << "a drop every 0.15 s";
  EXPECT_EQ(r.Events("sound", "id", "cup_out_ball").size(), 11u);
}

TEST(BonusScenario, CupNotFullEndsTheLevelHalfASecondAfterTheLastBall) {
  qptest::HarnessRun h;
  const auto r = RunBonus(h, 0, 3, 13);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto w = Writes(r, "cupp_balls");
  ASSERT_EQ(Values(w), (std::vector<int>{1, 2, 3}));
  const double finish = FirstGameCall(r, "onFinish");
  EXPECT_NEAR(finish - w.back().t, 0.5, 0.02);
  EXPECT_NEAR(FirstGameCall(r, "onCuppFilled"), finish, 1e-6);
  EXPECT_TRUE(r.Events("sound", "id", "cup_out_ball").empty()) << "nothing poured";
}

// Each full pour breaks a few bricks; with this seed a ball gets through to the finish within
// the run. The level ends through the gift box, the new skin is stored and unlocked.
TEST(BonusScenario, DiggingThroughRaisesTheDiggingLevelOnceAndTheGiftSelectsASkin) {
  qptest::HarnessRun h;
  const auto r = RunBonus(h, 9, 3, 190);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto digg = Writes(r, "curr_digg");
  ASSERT_EQ(Values(digg), (std::vector<int>{1})) << "one level up";
  const double broke = digg[0].t;
  const auto skin = Writes(r, "skin");
  ASSERT_EQ(skin.size(), 1u);
  EXPECT_EQ(skin[0].value, 15) << "the first locked skin of page 1 after its first three";
  EXPECT_NEAR(skin[0].t - broke, 3.0, 0.02) << "onDelay2, 3 s after the break";
  const auto unlocked = Writes(r, "shop_item_unlocked_15");
  ASSERT_EQ(unlocked.size(), 1u);
  EXPECT_EQ(unlocked[0].value, 1);
  bool finishedThen = false;
  for (const auto& e : r.Events("game", "call", "onFinish"))
    finishedThen |= std::abs(e["t"].get<double>() - (broke + 3.0)) < 0.02;
  EXPECT_TRUE(finishedThen) << "the gift box ends the level";
  EXPECT_EQ(r.Events("sound", "id", "gift_open").size(), 1u);
}

TEST(BonusScenario, EveryBonusStageEnds) {
  qptest::HarnessRun h;
  const auto r = RunBonus(h, 9, 4, 200);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto firsts = r.Events("game", "call", "onFinishFirst");
  const auto finishes = r.Events("game", "call", "onFinish");
  ASSERT_GE(firsts.size(), 3u);
  for (const auto& f : firsts) {
    const double t = f["t"].get<double>();
    if (t > 200 - 25) continue;  // too close to the end of the run
    bool ended = false;
    for (const auto& e : finishes) {
      const double te = e["t"].get<double>();
      ended |= te > t && te < t + 25;
    }
    EXPECT_TRUE(ended) << "the bonus stage from " << t << " s did not end";
  }
}

}  // namespace

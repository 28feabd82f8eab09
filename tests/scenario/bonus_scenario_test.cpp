// The bonus stage with the built-in player: it taps a full cup once the count has settled (the
// pour then drops 3 + 3 + 3 + 2 and the stage ends), and leaves a cup that is not full alone.
#include <gtest/gtest.h>

#include "app/autoplay.h"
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

}  // namespace

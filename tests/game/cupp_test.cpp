// The bonus cup on the generated stage: counting each ball once into the persisted count, the
// settling of the count ("onCheckFinish" 0.5 s after the last expected ball, 5 s while more are
// expected), the full cup's pour and its drop in threes, the end of the stage, the mended
// disagreement between held balls and the stored count, and what Reset cancels.
#include <gtest/gtest.h>

#include <cmath>

#include "bonus_rig.h"
#include "engine/ui/text_mesh_3d.h"

namespace {

using bonus_test::BonusRig;
using eng::Vec3;

class CuppTest : public BonusRig {
 protected:
  // Balls that arrive in the cup, as the trigger reports them.
  void Arrive(int n) {
    for (int i = 0; i < n; ++i) {
      eng::Contact c;
      c.other = Ball(CupTop());
      stage.cupp->OnTriggerEnter(c);
    }
  }
  std::string Counter() const { return stage.cupp->m_txtCounter->Text(); }
};

TEST_F(CuppTest, SplitBallsFallThroughTubeAndFunnelIntoTheCupAndAreCountedOnce) {
  Build();
  stage.cupp->SetWaitBalls(3);
  // Thrown sideways out of a multiplier plate near the finish, as a split ball is.
  Ball(Vec3(0, 9, 1.05f), Vec3(7, -1, 0));
  Ball(Vec3(0, 9, 1.05f), Vec3(-5, -3, 0));
  Ball(Vec3(0, 9, 1.05f), Vec3(0, -6, 0));
  ASSERT_TRUE(RunUntil([&] { return S().cupBalls() == 3; }, 8.0)) << "balls counted: " << S().cupBalls();
  EXPECT_EQ(Held(), 3u);
  Seconds(2.0);
  EXPECT_EQ(Counter(), "3");
  EXPECT_EQ(WritesOf("cupp_balls"), (std::vector<int>{1, 2, 3}));
  for (eng::Object* b : stage.cupp->m_ballPoint->Children()) EXPECT_FALSE(b->ActiveSelf()) << "held balls are hidden";

  // The same object entering again (a bounce) is not counted again.
  eng::Contact again;
  again.other = stage.cupp->m_ballPoint->Children().front();
  stage.cupp->OnTriggerEnter(again);
  eng::Contact notBall;
  notBall.other = scene.CreateObject("debris");
  stage.cupp->OnTriggerEnter(notBall);
  EXPECT_EQ(S().cupBalls(), 3);
}

// Settling: 0.5 s after the last expected ball, 5 s after the last one while more are expected.
struct SettleCase {
  int expected, arriving;
  double settleAfter;
};
class CuppSettle : public CuppTest, public testing::WithParamInterface<SettleCase> {};

TEST_P(CuppSettle, CountSettlesOnceAfterTheLastBall) {
  const SettleCase c = GetParam();
  Build();
  stage.cupp->SetWaitBalls(c.expected);
  Arrive(c.arriving);
  const double last = eng::Time::GameTime();
  Seconds(c.settleAfter - 0.05);
  EXPECT_TRUE(filled.empty()) << "settled too early";
  Seconds(0.1);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_NEAR(filled[0].time - last, c.settleAfter, 0.03);
  EXPECT_FALSE(filled[0].full);
  EXPECT_EQ(stage.cupp->m_waitBalls, 0);
  Seconds(6.0);
  EXPECT_EQ(filled.size(), 1u) << "the count settles once per stage";
  EXPECT_EQ(S().cupBalls(), c.arriving) << "kept for the next bonus stage";
}

// A split whose balls never reach the cup (they missed the funnel, or none could be made) still
// settles the count, 5 s after the plate told the cup what to expect.
TEST_F(CuppTest, SplitWithNoArrivalsStillSettles) {
  S().cupBalls(4);
  Build();
  stage.cupp->SetWaitBalls(3);
  const double split = eng::Time::GameTime();
  Seconds(4.9);
  EXPECT_TRUE(filled.empty());
  Seconds(0.2);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_NEAR(filled[0].time - split, 5.0, 0.03);
  EXPECT_FALSE(filled[0].full);
  EXPECT_EQ(S().cupBalls(), 4);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, CuppSettle,
                         testing::Values(SettleCase{2, 2, 0.5}, SettleCase{3, 2, 5.0}, SettleCase{1, 1, 0.5}));

TEST_F(CuppTest, MultiplierThreeOnEightHeldFillsTheCupAndPoursThreeThreeThreeTwo) {
  S().cupBalls(8);
  Build();
  ASSERT_EQ(Held(), 8u) << "held balls loaded as hidden copies of the skin";
  EXPECT_EQ(stage.cupp->m_ballPoint->Children().front()->GetTransform().LocalScale(), Vec3(0.125f));
  const Vec3 hiddenStack = stage.stack->GetTransform().LocalPosition();
  EXPECT_NEAR(hiddenStack.y, stage.cupp->m_initPosStack.y - 5, 1e-4f) << "the stack waits below its place";

  stage.cupp->SetWaitBalls(3);
  Arrive(3);
  Seconds(0.6);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_TRUE(filled[0].full);
  EXPECT_TRUE(stage.cupp->IsCapFull());
  EXPECT_EQ(Counter(), "11");
  EXPECT_EQ(stage.cupp->m_txtTotal->Text(), "10");
  Seconds(0.3);
  EXPECT_NEAR(glm::distance(stage.stack->GetTransform().LocalPosition(), stage.cupp->m_initPosStack), 0, 1e-4f)
      << "the stack rose into place";

  writes.clear();
  stage.cupp->Touch(true);
  stage.cupp->Touch(false);
  Frames(3);
  stage.cupp->Touch(true);  // a second touch while the drop is scheduled adds nothing
  EXPECT_FALSE(stage.cupp->m_ballPoint.Get() == nullptr);
  ASSERT_TRUE(RunUntil([&] { return S().cupBalls() == 0; }, 2.0));
  EXPECT_EQ(WritesOf("cupp_balls"), (std::vector<int>{8, 5, 2, 0}));
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(stage.ballsDropped->Children().size(), 11u);
  for (eng::Object* b : stage.ballsDropped->Children()) {
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_NE(b->GetComponent<eng::RigidBody>(), nullptr);
  }
  EXPECT_TRUE(finishes.empty()) << "the level waits for the dropped balls";

  // Dropped balls live at most 8 s; then the stage ends, once.
  ASSERT_TRUE(RunUntil([&] { return !finishes.empty(); }, 10.0));
  EXPECT_TRUE(stage.ballsDropped->Children().empty());
  Seconds(3.0);
  EXPECT_EQ(finishes.size(), 1u);
  EXPECT_FALSE(stage.cupp->IsInvoking("onCupEmpty"));
}

TEST_F(CuppTest, PourTipsTheCupOverOneSecondThenLiftsItAndMovesTheCamera) {
  S().cupBalls(10);
  Build();
  stage.cupp->SetWaitBalls(0);
  stage.cupp->onCheckFinish();
  const Vec3 start = stage.cupp->m_initPos;
  stage.cupp->Touch(true);
  EXPECT_FALSE(stage.cupp->GetObject()->GetComponent<eng::Collider>()->Enabled()) << "the pour counts no ball";
  Seconds(0.5);
  const Vec3 half = stage.cupp->GetTransform().LocalPosition();
  EXPECT_NEAR(half.z, 1.5f, 0.1f);
  EXPECT_NEAR(half.y, start.y + (start.y + 1 - start.y) * 0.5f, 0.05f);
  Seconds(0.55);
  const Vec3 tipped = stage.cupp->GetTransform().LocalPosition();
  EXPECT_NEAR(tipped.x, 0, 1e-4f);
  EXPECT_NEAR(tipped.y, start.y + 1, 1e-3f);
  EXPECT_NEAR(tipped.z, 3, 1e-3f);
  const Vec3 up = stage.cupp->GetTransform().LocalRotation() * Vec3(0, 1, 0);
  EXPECT_NEAR(up.y, std::cos(glm::radians(-140.0f)), 1e-3f);
  EXPECT_NEAR(up.z, std::sin(glm::radians(-140.0f)), 1e-3f);
  EXPECT_TRUE(cameraMoves.empty());
  Seconds(1.0);
  ASSERT_EQ(cameraMoves.size(), 1u);
  EXPECT_NEAR(glm::distance(cameraMoves[0], stage.cupp->GetStackDiggPos()), 0, 1e-4f);
  EXPECT_NEAR(stage.cupp->GetTransform().LocalPosition().y, start.y + 1 + 9, 1e-3f) << "lifted out of the way";
}

// The held balls and the count can disagree (here: no model for the stored skin when the cup
// loaded); the drop
// trusts the balls held, corrects the count with a log line and still empties the cup.
TEST_F(CuppTest, DisagreeingCountIsMendedAndTheStageStillEnds) {
  S().cupBalls(10);
  S().skin(kSkins + 5);
  Build();
  ASSERT_EQ(Held(), 0u);
  stage.cupp->SetWaitBalls(1);
  Arrive(1);
  Seconds(0.6);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_TRUE(filled[0].full) << "11 stored";
  stage.cupp->Touch(true);
  Seconds(0.3);
  EXPECT_EQ(S().cupBalls(), 0);
  EXPECT_EQ(WritesOf("cupp_balls").back(), 0);
  bool logged = false;
  for (const auto& l : logs) logged |= l.find("Cupp") != std::string::npos && l.find("holds 1") != std::string::npos;
  EXPECT_TRUE(logged);
  ASSERT_TRUE(RunUntil([&] { return !finishes.empty(); }, 11.0)) << "the stage must end";
}

// A touch pours only a settled, full cup, once per stage. Any other touch (the player pressing
// on the win screen after an unfilled stage, or before the count settled) keeps every ball.
struct TouchCase {
  const char* name;
  int held, arriving;
  bool settle, pours;
};
class CuppTouch : public CuppTest, public testing::WithParamInterface<TouchCase> {};

TEST_P(CuppTouch, OnlyASettledFullCupPours) {
  const TouchCase c = GetParam();
  S().cupBalls(c.held);
  Build();
  stage.cupp->SetWaitBalls(c.arriving);
  Arrive(c.arriving);
  if (c.settle) Seconds(0.6);
  const int before = S().cupBalls();
  stage.cupp->Touch(true);
  stage.cupp->Touch(false);
  Seconds(1.5);
  if (!c.pours) {
    EXPECT_EQ(S().cupBalls(), before) << c.name;
    EXPECT_TRUE(stage.cupp->GetObject()->GetComponent<eng::Collider>()->Enabled()) << c.name;
    return;
  }
  EXPECT_EQ(S().cupBalls(), 0) << c.name;
  // The stage is over for the cup: another touch finds nothing to start.
  stage.cupp->Touch(true);
  EXPECT_FALSE(stage.cupp->IsInvoking("DropBalls")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stages, CuppTouch,
                         testing::Values(TouchCase{"full and settled", 9, 1, true, true},
                                         TouchCase{"settled, not full (the win screen)", 2, 1, true, false},
                                         TouchCase{"full, count not settled", 9, 1, false, false}),
                         [](const auto& info) { return std::to_string(info.index); });

// A split ball that falls into the cup after its stage settled, even after the next level was
// built (random player, seed 470: the late ball settled a stage of level 7 after five rings and
// won it), is kept but settles nothing; the next split starts the next stage as usual.
TEST_F(CuppTest, ALateBallOfAStageThatIsOverSettlesNothing) {
  S().cupBalls(2);
  Build();
  stage.cupp->SetWaitBalls(2);
  Arrive(1);
  Seconds(5.1);
  ASSERT_EQ(filled.size(), 1u);
  Arrive(1);                                                     // late, on the win screen
  stage.funnelObject->GetComponent<qp::TowerFunnel>()->Reset();  // the next level's start
  Arrive(1);                                                     // later still, while the next level plays
  Seconds(6);
  EXPECT_EQ(filled.size(), 1u) << "no stage settles without its split";
  EXPECT_EQ(S().cupBalls(), 5) << "the late balls are in the cup";
  stage.cupp->SetWaitBalls(1);
  Arrive(1);
  Seconds(0.6);
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_EQ(S().cupBalls(), 6);
}

TEST_F(CuppTest, ResetCancelsEveryPendingStepAndPutsCupAndStackBack) {
  S().cupBalls(9);
  Build();
  stage.cupp->SetWaitBalls(2);
  Arrive(1);                // "cuppBounce" and "onCheckFinish" pending
  stage.cupp->Touch(true);  // not settled yet: nothing to pour
  EXPECT_FALSE(stage.cupp->IsInvoking("DropBalls"));
  Seconds(0.1);
  // As the tower builder does it at a level start.
  stage.funnelObject->GetComponent<qp::TowerFunnel>()->Reset();
  for (const char* name : {"cuppBounce", "onCheckFinish", "DropBalls", "onCupEmpty", "onMoveCamera"})
    EXPECT_FALSE(stage.cupp->IsInvoking(name)) << name;
  EXPECT_EQ(stage.cupp->GetTransform().LocalPosition(), stage.cupp->m_initPos);
  EXPECT_TRUE(stage.cupp->GetObject()->GetComponent<eng::Collider>()->Enabled());
  EXPECT_NEAR(stage.stack->GetTransform().LocalPosition().y, stage.cupp->m_initPosStack.y - 5, 1e-4f);
  Seconds(6);
  EXPECT_TRUE(filled.empty());
  EXPECT_EQ(S().cupBalls(), 10) << "the held balls stay held";
  EXPECT_EQ(Held(), 10u);
}

}  // namespace

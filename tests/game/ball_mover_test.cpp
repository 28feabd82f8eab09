// Ball motion: the analytic bounce at different frame rates, the drop, the grace time after a
// wall, the glide after a release, free fall, and the drop through real rings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/box_collider.h"
#include "tests/game/ball_rig.h"

namespace ball_test {
namespace {

// Heights at the same instants must match whatever the frame rate: the bounce is a function of
// time. The instants are multiples of 1/30 s, which both frame rates reach exactly.
std::vector<float> BounceHeights(float dt) {
  BallRig rig(dt);
  std::vector<float> h;
  const int perSample = int(std::lround((1.0f / 30.0f) / dt));
  for (int sample = 0; sample < 60; ++sample) {
    for (int k = 0; k < perSample; ++k) rig.Frame();
    h.push_back(rig.Height());
  }
  return h;
}

TEST(BallMoverBounce, SameHeightsAtThirtyAndHundredTwentyFramesPerSecond) {
  const auto slow = BounceHeights(1.0f / 30.0f);
  const auto fast = BounceHeights(1.0f / 120.0f);
  ASSERT_EQ(slow.size(), fast.size());
  float top = 0;
  for (size_t i = 0; i < slow.size(); ++i) {
    EXPECT_NEAR(slow[i], fast[i], 1e-4f) << "sample " << i;
    top = std::max(top, fast[i]);
  }
  EXPECT_NEAR(top, qp::BallMover::kBounceHeight, 0.02f);
  EXPECT_GE(*std::min_element(fast.begin(), fast.end()), -1e-4f);
}

TEST(BallMoverBounce, FeedbackOncePerBounce) {
  for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f}) {
    BallRig rig(dt);
    int jumps = 0;
    double last = rig.mover->m_lastJump;
    while (rig.Now() < 3.0) {
      rig.Frame();
      if (rig.mover->m_lastJump != last) {
        ++jumps;
        last = rig.mover->m_lastJump;
      }
    }
    // Bottoms at 0.524, 1.047, ..., 2.618 s; the one at 0 is within 0.2 s of the reset's
    // m_lastJump = 0, so the run starts silent.
    EXPECT_EQ(jumps, 5) << "dt " << dt;
  }
}

TEST(BallMoverBounce, SquashesTheLookNotTheBody) {
  BallRig rig;
  rig.RunFor(0.07);  // a quarter of the way into the bounce: 12 t near pi / 2
  ASSERT_TRUE(rig.body->m_skin);
  const eng::Vec3 s = rig.body->m_skin->GetTransform().LocalScale();
  EXPECT_GT(s.x, 1.1f);
  EXPECT_LT(s.y, 0.9f);
  EXPECT_EQ(rig.ball->GetTransform().LocalScale(), eng::Vec3(1));
}

TEST(BallMoverDrop, PressDropsAtTheDropSpeedAndSecondPressChangesNothing) {
  BallRig rig;
  rig.RunFor(0.2);
  rig.mover->MoveUp(true);
  const double start = rig.mover->m_moveTimeStart;
  const float h0 = rig.Height();
  rig.RunFor(0.2);
  EXPECT_NEAR(h0 - rig.Height(), 6.0f * 0.2f, 0.13f);
  rig.mover->MoveUp(true);
  EXPECT_EQ(rig.mover->m_moveTimeStart, start);
  EXPECT_TRUE(rig.mover->isMoved());
}

TEST(BallMoverDrop, ReleaseGlidesToTheBaseThenBouncesFromTheBottom) {
  BallRig rig;
  rig.mover->LastKillPos = eng::Vec3(0, -2.0f, 0);  // as if a ring at -2 had been smashed
  rig.mover->MoveUp(true);
  rig.RunFor(0.1);
  rig.mover->MoveUp(false);
  const double released = rig.Now();
  EXPECT_NEAR(rig.mover->m_jumpTime, released + 0.1, 1e-9);
  rig.RunFor(0.1);
  EXPECT_NEAR(rig.Height(), -2.3f, 0.03f);
  rig.RunFor(0.1);
  EXPECT_GT(rig.Height(), -2.3f + 0.3f);  // rising again
  EXPECT_NEAR(rig.mover->Pos().y, -2.3f, 1e-4f);
}

struct GraceCase {
  double contactAfter;  // seconds into the press
  double releaseAfter;  // seconds after the wall contact
  bool survives;
};

class BallMoverGrace : public ::testing::TestWithParam<GraceCase> {};

TEST_P(BallMoverGrace, ReleaseWithinTheGraceTimeSurvives) {
  const GraceCase c = GetParam();
  BallRig rig(1.0f / 240.0f);
  rig.mover->MoveUp(true);
  rig.body->KillCounter = 1;  // one ring smashed during this press
  rig.RunFor(c.contactAfter);
  rig.mover->BallWall();
  EXPECT_TRUE(rig.mover->isStopped());
  rig.RunFor(c.releaseAfter);
  rig.mover->MoveUp(false);
  rig.RunFor(0.05);
  EXPECT_EQ(!rig.mover->isKilled(), c.survives);
  EXPECT_EQ(rig.crashes, c.survives ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, BallMoverGrace,
                         ::testing::Values(GraceCase{0.5, 0.09, true}, GraceCase{0.5, 0.11, false},
                                           GraceCase{1.0, 0.105, true}, GraceCase{1.0, 0.12, false},
                                           GraceCase{3.0, 0.115, true}, GraceCase{3.0, 0.13, false}));

TEST(BallMoverWall, NoRingSmashedDiesAtOnce) {
  BallRig rig;
  rig.mover->MoveUp(true);
  rig.RunFor(0.05);
  rig.mover->BallWall();
  EXPECT_TRUE(rig.mover->isKilled());
  EXPECT_EQ(rig.crashes, 1);
  EXPECT_TRUE(rig.body->IsKilled());
  rig.RunFor(0.5);
  EXPECT_EQ(rig.crashes, 1);
}

// A press that meets two wall parts in one physics step, or presses after the death: the dead
// ball is not reported again and is not driven on down to the next wall.
TEST(BallMoverWall, ADeadBallDiesOnceAndIsNotDriven) {
  BallRig rig;
  rig.mover->MoveUp(true);
  rig.RunFor(0.05);
  rig.mover->BallWall();
  rig.mover->BallWall();  // the second wall part of the same step
  rig.mover->Kill();
  EXPECT_EQ(rig.crashes, 1);
  rig.mover->MoveUp(false);
  rig.mover->MoveUp(true);
  EXPECT_EQ(rig.mover->m_rigBody->Velocity(), eng::Vec3(0)) << "a press does not drive a dead ball";
  rig.RunFor(0.5);
  EXPECT_EQ(rig.crashes, 1);
  rig.mover->Reset();
  rig.mover->MoveUp(true);
  rig.RunFor(0.05);
  rig.mover->BallWall();
  EXPECT_EQ(rig.crashes, 2) << "after a reset the ball lives again";
}

TEST(BallMoverWall, HoldingOnTheWallPastTheGraceKills) {
  BallRig rig(1.0f / 240.0f);
  rig.mover->MoveUp(true);
  rig.body->KillCounter = 2;
  rig.RunFor(0.3);
  rig.mover->BallWall();
  rig.RunFor(0.09);
  EXPECT_FALSE(rig.mover->isKilled());
  rig.RunFor(0.03);
  EXPECT_TRUE(rig.mover->isKilled());
  EXPECT_EQ(rig.crashes, 1);
}

TEST(BallMoverWall, NewPressInGraceStartsOverSoTheNextWallKills) {
  BallRig rig;
  rig.mover->MoveUp(true);
  rig.body->KillCounter = 1;
  rig.RunFor(0.3);
  rig.mover->BallWall();
  rig.mover->MoveUp(false);
  rig.mover->MoveUp(true);
  EXPECT_FALSE(rig.mover->isStopped());
  EXPECT_TRUE(rig.mover->isMoved());
  EXPECT_EQ(rig.body->KillCounter, 0);
  rig.mover->BallWall();
  EXPECT_TRUE(rig.mover->isKilled());
}

TEST(BallMoverFall, AfterFallModeNoBounceAndNoDeath) {
  BallRig rig;
  rig.mover->MoveUp(true);
  rig.mover->MoveUp(false);
  rig.mover->FallMode();
  const float h0 = rig.Height();
  rig.mover->MoveUp(true);
  rig.RunFor(1.0);
  EXPECT_LT(rig.Height(), h0 - 4.0f);  // gravity carries it
  EXPECT_EQ(rig.crashes, 0);
}

TEST(BallMoverFall, ResetPutsTheBallBackOnItsLine) {
  // After a bonus stage the ball rolled freely; the next level must not let contacts push it
  // off the tower's line.
  BallRig rig;
  auto* rb = rig.ball->GetComponent<eng::RigidBody>();
  const uint8_t inPlay = rb->Constraints();
  ASSERT_NE(inPlay & eng::RigidBody::kFreezePositionX, 0);
  rig.mover->FallMode();
  EXPECT_EQ(rb->Constraints(), eng::RigidBody::kFreezeRotation);
  rig.mover->Reset();
  EXPECT_EQ(rb->Constraints(), inPlay);
  rb->SetVelocity({3, 0, 3});
  EXPECT_EQ(rb->Velocity(), eng::Vec3(0)) << "no sideways motion once back on the line";
}

TEST(BallMoverFall, AHeldBallDropsOnOnceWhatStoppedItIsGone) {
  // A solid under the ball that is no ring wall (as a wall touched before the press is): it
  // stops the drop; taken away, the held ball drops on at its speed.
  BallRig rig;
  eng::Object* block = rig.scene.CreateObject("block");
  block->GetTransform().SetPosition(eng::Vec3(0, -1.0f, 0));
  block->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(1, 0.2f, 1));
  rig.mover->MoveUp(true);
  rig.RunFor(0.5);
  const float resting = rig.Height();
  EXPECT_GT(resting, -1.0f) << "stopped on the block";
  block->SetActive(false);
  rig.RunFor(0.25);
  EXPECT_LT(rig.Height(), resting - 0.25f * rig.mover->m_velocity * 0.8f);
  EXPECT_EQ(rig.crashes, 0);
}

TEST(BallMoverAntiWall, GraceRisesWithThePressLength) {
  BallRig rig(1.0f / 100.0f);
  EXPECT_FLOAT_EQ(rig.mover->AntiWallTime(), 0.1f);  // not pressed
  rig.mover->MoveUp(true);
  rig.RunFor(1.1);
  EXPECT_NEAR(rig.mover->AntiWallTime(), 0.11f, 0.002f);
  rig.RunFor(1.0);
  EXPECT_FLOAT_EQ(rig.mover->AntiWallTime(), 0.12f);
}

// The drop through real rings: plain rings break and count, a wall ring stops the press.
TEST(BallMoverRings, PressSmashesPlainRingsAndLowersTheBase) {
  BallRig rig;
  for (int i = 0; i < 4; ++i) rig.Ring(i);
  rig.RunFor(0.5);
  rig.mover->MoveUp(true);
  rig.RunFor(0.45);
  EXPECT_EQ(rig.bricks, 4);
  EXPECT_EQ(rig.body->KillCounter, 4);
  EXPECT_NEAR(rig.mover->LastKillPos.y, qp::TowerLayout::kTowerRootY - 0.28f * 3, 1e-3f);
  EXPECT_FALSE(rig.mover->isKilled());
}

TEST(BallMoverRings, WallUnderTheFirstRingKillsTheFreshPress) {
  BallRig rig;
  rig.Ring(0, BallRig::WallUnderBall());
  rig.RunFor(0.5);
  rig.mover->MoveUp(true);
  rig.RunFor(0.3);
  EXPECT_EQ(rig.bricks, 0);
  EXPECT_TRUE(rig.mover->isKilled());
  EXPECT_EQ(rig.crashes, 1);
}

TEST(BallMoverRings, WallAfterASmashedRingGivesGraceAndReleaseSurvives) {
  BallRig rig(1.0f / 120.0f);
  rig.Ring(0);
  rig.Ring(1, BallRig::WallUnderBall());
  rig.RunFor(0.5);
  rig.mover->MoveUp(true);
  while (!rig.mover->isStopped() && !rig.mover->isKilled() && rig.Now() < 2) rig.Frame();
  ASSERT_TRUE(rig.mover->isStopped());
  EXPECT_EQ(rig.bricks, 1);
  rig.RunFor(0.05);
  rig.mover->MoveUp(false);
  rig.RunFor(1.0);
  EXPECT_FALSE(rig.mover->isKilled());
  // Bouncing on the wall ring: a bouncing ball just bounces off walls.
  EXPECT_EQ(rig.crashes, 0);
  EXPECT_GT(rig.Height(), -0.6f);
}

// A ring turned so that the seam between parts 4 and 5 lies under the ball: the falling ball
// meets a plain part and a wall of the same ring in one physics step. Whichever of the two
// counts first, a held ball never hangs there: either the wall kills the fresh press, or the
// ring breaks and the drop goes on to the wall ring below, whose grace time then runs out.
struct SeamCase {
  const char* name;
  int wallPart;
  int bricks;
};

class BallMoverSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(BallMoverSeam, HeldBallNeverHangsOnARingBrokenByTheSameStep) {
  const SeamCase& c = GetParam();
  for (float dt : {1.0f / 30.0f, 1.0f / 60.0f}) {
    BallRig rig(dt);
    std::vector<int> mask(6, 0);
    mask[size_t(c.wallPart)] = 1;
    rig.Ring(0, mask, 0);
    rig.Ring(1, BallRig::WallUnderBall());
    rig.RunFor(0.5);
    rig.mover->MoveUp(true);
    rig.RunFor(1.0);
    EXPECT_EQ(rig.bricks, c.bricks) << "dt " << dt;
    EXPECT_EQ(rig.crashes, 1) << "dt " << dt << ": the held ball stopped at " << rig.Height();
    EXPECT_TRUE(rig.mover->isKilled()) << "dt " << dt;
  }
}

INSTANTIATE_TEST_SUITE_P(Seam, BallMoverSeam,
                         ::testing::Values(SeamCase{"PlainPartFirst", 5, 1}, SeamCase{"WallFirst", 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BallMoverRings, BouncingOnAPlainRingNeverBreaksIt) {
  BallRig rig;
  rig.Ring(0);
  rig.RunFor(3.0);
  EXPECT_EQ(rig.bricks, 0);
}

}  // namespace
}  // namespace ball_test

// The digging stack on the generated stage: ring counts and places per digging level, theme
// colours, the bricks' counters and labels, the every-second-touch rule, a break using up its
// ball, and the finish: broken once by a falling ball, digging level up by exactly one, rings
// burst, gift opened, dropped balls removed, rebuilt at the next level start. And the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "bonus/brick_wall.h"
#include "bonus/digg_ball.h"
#include "bonus_rig.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text_mesh_3d.h"
#include "tower/rotate_spin.h"

namespace {

using bonus_test::BonusRig;
using eng::Object;
using eng::Vec3;
using qp::DiggBrick;
using qp::DiggRing;

class StackTest : public BonusRig {
 protected:
  std::vector<DiggRing*> Rings() const {
    std::vector<DiggRing*> out;
    for (Object* c : stage.stack->GetObject()->Children())
      if (auto* r = c->GetComponent<DiggRing>()) out.push_back(r);
    return out;
  }
  DiggBrick* Brick(DiggRing* ring, int k) const {
    return ring->GetObject()->Children()[size_t(k)]->GetComponent<DiggBrick>();
  }
  void Touch(DiggBrick* brick, Object* by) {
    eng::Contact c;
    c.other = by;
    brick->OnCollisionEnter(c);
  }
  std::string Label(DiggBrick* b) const { return b->m_text->Text(); }
};

class StackRings : public StackTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(StackRings, DiggingLevelSetsRingCountAndTheFinishAndGiftSitBelow) {
  const auto [levelDigg, rings] = GetParam();
  S().levelDigg(levelDigg);
  Build();
  const auto all = Rings();
  ASSERT_EQ(int(all.size()), rings);
  const float step = stage.stack->m_step;
  for (int i = 0; i < rings; ++i) {
    EXPECT_NEAR(all[size_t(i)]->GetTransform().LocalPosition().y, -step * float(i), 1e-5f);
    const eng::Quat want = glm::angleAxis(glm::radians(15.0f * float(i)), Vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(all[size_t(i)]->GetTransform().LocalRotation(), want)), 1.0f, 1e-5f);
    EXPECT_EQ(all[size_t(i)]->GetTop(), i == 0 ? nullptr : all[size_t(i - 1)]);
  }
  EXPECT_NEAR(stage.stack->m_objFinish->GetTransform().LocalPosition().y, -step * float(rings), 1e-5f);
  EXPECT_NEAR(stage.stack->m_objGift->GetTransform().LocalPosition().y, -step * float(rings + 8), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Levels, StackRings,
                         testing::Values(std::pair{0, 5}, std::pair{1, 6}, std::pair{2, 7}, std::pair{3, 8},
                                         std::pair{7, 8}));

TEST_F(StackTest, RingsTakeTheGradientOfTheLevelsThemeInOneSharedMaterial) {
  std::vector<qp::Skin> themes(3);
  for (int t = 0; t < 3; ++t)
    themes[size_t(t)].objColors = {eng::Color{float(t) * 0.3f, 0, 0, 1}, eng::Color{float(t) * 0.3f, 1, 1, 1}};
  S().levelDigg(4);  // 8 rings, theme 4 mod 3 = 1
  Build(themes);
  const auto rings = Rings();
  ASSERT_EQ(rings.size(), 8u);
  for (size_t i = 0; i < rings.size(); ++i) {
    const eng::Color want = themes[1].GetColor(float(i) / 8.0f);
    eng::MaterialPtr first;
    for (Object* brick : rings[i]->GetObject()->Children()) {
      auto* mr = brick->GetComponent<eng::MeshRenderer>();
      if (!first) first = mr->SharedMaterial();
      EXPECT_EQ(mr->SharedMaterial(), first) << "one material per ring";
    }
    EXPECT_NEAR(first->GetColor().r, want.r, 1e-5f);
    EXPECT_NEAR(first->GetColor().g, want.g, 1e-5f);
  }
  EXPECT_NE(rings[0]->GetObject()->Children()[0]->GetComponent<eng::MeshRenderer>()->SharedMaterial(),
            rings[1]->GetObject()->Children()[0]->GetComponent<eng::MeshRenderer>()->SharedMaterial());
}

TEST_F(StackTest, BottomBricksNeedTwoTouchesAndKeepTheirLabelUntilTheFirstCountedOne) {
  Build();
  const auto rings = Rings();
  DiggBrick* top = Brick(rings.front(), 0);
  DiggBrick* bottom = Brick(rings.back(), 0);
  EXPECT_EQ(top->m_counter, 1);
  EXPECT_EQ(bottom->m_counter, 2);
  EXPECT_EQ(Label(bottom), "1") << "the template's text";
  Touch(bottom, Ball(Vec3(0, -50, 0)));
  EXPECT_EQ(bottom->m_counter, 1);
  EXPECT_EQ(Label(bottom), "1");
  Object* second = Ball(Vec3(0, -50, 0));
  Touch(bottom, second);
  EXPECT_EQ(bottom->m_counter, 0);
  EXPECT_EQ(Label(bottom), "0");
  // Touched by something that is no ball: nothing counts.
  Touch(top, scene.CreateObject("debris"));
  EXPECT_EQ(top->m_counter, 1);
}

// A second touch of the same ball is ignored while the rings above show more than a third of
// this ring's bricks; the third touch counts again.
TEST_F(StackTest, EverySecondTouchOfABallIsIgnoredUnderAThickStack) {
  Build();
  Frames(1);
  const auto rings = Rings();
  DiggRing* ring = rings[1];
  ASSERT_EQ(ring->FullSize(), qp::BonusLayout::kBricksPerRing);
  struct Case {
    int shownAbove;
    std::vector<int> counters;  // after touches 1, 2, 3 of one ball
  };
  const int third = qp::BonusLayout::kBricksPerRing / 3;
  int k = 0;
  for (const Case& c : {Case{8, {4, 4, 3}}, Case{third + 1, {4, 4, 3}}, Case{third, {4, 3, 2}}}) {
    SCOPED_TRACE(testing::Message() << c.shownAbove << " shown above");
    for (int i = 0; i < qp::BonusLayout::kBricksPerRing; ++i)
      rings[0]->GetObject()->Children()[size_t(i)]->SetActive(i < c.shownAbove);
    DiggBrick* brick = Brick(ring, k++);
    brick->SetCount(5);
    Object* ball = Ball(Vec3(0, -50, 0));
    std::vector<int> seen;
    for (int t = 0; t < 3; ++t) {
      Touch(brick, ball);
      seen.push_back(brick->m_counter);
    }
    EXPECT_EQ(seen, c.counters);
  }
  // The touch list is shared: touches on different bricks alternate too.
  for (Object* b : rings[0]->GetObject()->Children()) b->SetActive(true);
  qp::DiggBrick::Reset();
  Object* ball = Ball(Vec3(0, -50, 0));
  DiggBrick* a = Brick(ring, 5);
  DiggBrick* b = Brick(ring, 6);
  a->SetCount(5);
  b->SetCount(5);
  Touch(a, ball);
  Touch(b, ball);
  EXPECT_EQ(a->m_counter, 4);
  EXPECT_EQ(b->m_counter, 5);
}

TEST_F(StackTest, BreakingABrickDropsItHidesItAndUsesUpTheBall) {
  Build();
  Frames(1);
  const auto rings = Rings();
  DiggBrick* brick = Brick(rings[0], 0);
  DiggBrick* neighbour = Brick(rings[0], 1);
  Object* ball = Ball(Vec3(0, -50, 0));
  eng::Ref<Object> ballRef(ball);
  Touch(brick, ball);
  Touch(neighbour, ball);  // the same ball, before it goes
  EXPECT_EQ(brick->m_counter, 0);
  EXPECT_EQ(neighbour->m_counter, 1) << "one ball breaks one brick";
  auto* body = brick->GetObject()->GetComponent<eng::RigidBody>();
  ASSERT_NE(body, nullptr);
  Frames(1);
  EXPECT_LT(body->Velocity().y, -6.0f);
  Seconds(0.15);
  EXPECT_FALSE(ballRef) << "the ball goes 0.1 s after the break";
  EXPECT_TRUE(brick->GetObject()->ActiveSelf());
  Seconds(0.6);
  EXPECT_FALSE(brick->GetObject()->ActiveSelf()) << "hidden after its 0.7 s shrink";
  EXPECT_EQ(rings[0]->CheckRing(), qp::BonusLayout::kBricksPerRing - 1);
  EXPECT_EQ(rings[1]->RecursiveCheck(), qp::BonusLayout::kBricksPerRing - 1);
}

TEST_F(StackTest, ABallOnTheFinishRaisesTheDiggingLevelOnceBurstsTheStackAndOpensTheGift) {
  S().levelDigg(0);
  Build();
  // The stack stands in place, a dropped ball lies about, one ball falls onto the finish.
  stage.stack->GetTransform().SetLocalPosition(stage.cupp->m_initPosStack);
  Frames(2);
  Object* lying = scene.Instantiate(ballModel, stage.ballsDropped);
  lying->GetTransform().SetLocalPosition(Vec3(50, 0, 0));
  // The bottom ring broken through: the ball falls from its place onto the finish.
  for (Object* brick : Rings().back()->GetObject()->Children()) brick->SetActive(false);
  Object* finish = stage.stack->m_objFinish.Get();
  const Vec3 above = finish->GetTransform().Position() + Vec3(0.9f, 0.5f, 0.3f);
  Object* ball = Ball(above, Vec3(0, -2, 0));
  ASSERT_TRUE(RunUntil([&] { return stage.stack->IsFinishKilled(); }, 2.0));
  EXPECT_EQ(S().levelDigg(), 1);
  EXPECT_EQ(WritesOf("curr_digg"), (std::vector<int>{0, 1}));
  EXPECT_TRUE(stage.stack->m_bFinished);
  EXPECT_FALSE(finish->GetComponent<eng::Collider>()->Enabled());
  for (DiggRing* r : Rings())
    for (Object* brick : r->GetObject()->Children()) EXPECT_NE(brick->GetComponent<eng::RigidBody>(), nullptr);
  EXPECT_NE(lying->GetComponent<qp::DiggBall>(), nullptr) << "dropped balls are removed";
  auto* spin = stage.stack->GetObject()->GetComponent<qp::RotateSpin>();
  EXPECT_GE(spin->m_stopTime, 0) << "the spin slows to a stop";
  auto* gift = stage.stack->m_objGift->GetComponent<qp::GiftBoxProc>();
  EXPECT_TRUE(gift->IsInvoking("onDelay1"));

  // A second ball on the broken finish changes nothing.
  eng::Contact c;
  c.other = ball;
  finish->GetComponent<qp::DiggFinish>()->OnCollisionEnter(c);
  EXPECT_EQ(S().levelDigg(), 1);

  Seconds(0.5);
  EXPECT_FALSE(eng::Ref<Object>(lying)) << "removed within 0.25 s";
  // The next level start rebuilds it for the new digging level; an intact stack is kept.
  scene.Destroy(ball);
  Frames(1);
  stage.stack->Reset();
  Frames(1);
  EXPECT_EQ(Rings().size(), 6u);
  EXPECT_FALSE(stage.stack->m_bFinished);
  EXPECT_LT(spin->m_stopTime, 0) << "spinning again";
  DiggRing* first = Rings()[0];
  stage.stack->Reset();
  EXPECT_EQ(Rings()[0], first);
}

TEST_F(StackTest, BrickWallLaysOutItsGridOnStart) {
  Object* brick = scene.CreateTemplate("Brick");
  Object* wallObj = scene.CreateObject("Wall");
  scene.CreateObject("old", wallObj);
  auto* wall = wallObj->AddComponent<qp::BrickWall>();
  wall->m_prefBrick = brick;
  Frames(1);
  ASSERT_EQ(wallObj->Children().size(), 750u);
  const Vec3 last = wallObj->Children().back()->GetTransform().LocalPosition();
  EXPECT_NEAR(last.x, 0.33f * 24, 1e-4f);
  EXPECT_NEAR(last.y, 0.33f * 29, 1e-4f);
}

}  // namespace

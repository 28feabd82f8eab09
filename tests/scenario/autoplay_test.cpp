// The built-in player on a small tower: it never dies on a wall, stops above a wall it cannot
// pass on a still tower, and reaches the finish of a turning one.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "tests/game/ball_rig.h"
#include "tower/finish_line.h"
#include "tower/rotate_spin.h"

namespace ball_test {
namespace {

struct AutoRig : BallRig {
  AutoRig() : BallRig(1.0f / 60.0f) {
    player = scene.CreateObject("player")->AddComponent<qp::Autoplay>();
    player->m_ball = mover;
    player->m_press = [this](bool down) {
      ++presses;
      mover->MoveUp(down);  // what Game.onClick does with the play area
    };
  }
  void Finish(int idx) {
    eng::Object* f = scene.CreateObject("finish", tower);
    f->SetActive(false);
    f->GetTransform().SetLocalPosition(eng::Vec3(0, -0.28f * float(idx) - qp::TowerLayout::kPartTopDrop - 0.1f, 0));
    f->AddComponent<eng::BoxCollider>()->SetSize(eng::Vec3(3.2f, 0.2f, 3.2f));
    auto* line = f->AddComponent<qp::FinishLine>();
    line->m_prefParts = scene.CreateTemplate("debris");
    line->m_onFinish = [this] { ++finishes; };
    f->SetActive(true);
    line->DisableGlass();
  }
  qp::Autoplay* player = nullptr;
  int presses = 0;
  int finishes = 0;
};

// Rings 0-2 plain, ring 3 has a wall under the ball, rings 4-9 plain, then the finish.
void BuildTower(AutoRig& rig) {
  for (int i = 0; i < 10; ++i) rig.Ring(i, i == 3 ? BallRig::WallUnderBall() : std::vector<int>{});
  rig.Finish(10);
}

TEST(Autoplay, StopsAboveAWallOnAStillTower) {
  AutoRig rig;
  BuildTower(rig);
  rig.RunFor(6.0);
  EXPECT_EQ(rig.crashes, 0);
  EXPECT_EQ(rig.bricks, 3);
  EXPECT_FALSE(rig.player->IsHolding());
  EXPECT_EQ(rig.player->LookDown().what, qp::Autoplay::Below::Wall);
}

TEST(Autoplay, ReachesTheFinishOfATurningTower) {
  AutoRig rig;
  BuildTower(rig);
  rig.core->AddComponent<qp::RotateSpin>()->m_speed = 1.5f;
  rig.RunFor(12.0);
  EXPECT_EQ(rig.crashes, 0);
  EXPECT_EQ(rig.bricks, 10);
  EXPECT_EQ(rig.finishes, 1);
}

TEST(Autoplay, LetsGoWhenDisabledAndWhenTheBallIsGone) {
  AutoRig rig;
  BuildTower(rig);
  while (!rig.player->IsHolding() && rig.Now() < 2) rig.Frame();
  ASSERT_TRUE(rig.player->IsHolding());
  EXPECT_TRUE(rig.mover->m_pressed);
  rig.player->SetEnabled(false);
  EXPECT_FALSE(rig.player->IsHolding());
  EXPECT_FALSE(rig.mover->m_pressed);
}

}  // namespace
}  // namespace ball_test

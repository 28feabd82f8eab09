// Rigid bodies: gravity and velocities drive the Transform, constraints hold, child colliders
// move with their body as one compound (its triggers as another), and a freed part keeps flying
// without colliders, stepped outside Bullet as Bullet would step it.
#include <gtest/gtest.h>

#include "engine/physics/convex_hull_collider.h"
#include "physics_rig.h"

namespace {

using eng::Object;
using eng::Quat;
using eng::RigidBody;
using eng::Vec3;
using physics_test::Recorder;
using physics_test::Rig;

float AngleFromIdentity(const Quat& q) { return 2 * std::acos(std::min(1.0f, std::abs(q.w))); }

// The same cube is dropped on a slope of 30 degrees with and without the constraint, so the free
// run proves that the setup really does tip a body.
TEST(Bodies, FrozenRotationHoldsWhereAFreeBodyTips) {
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "free");
    Rig rig;
    Object* slope = rig.Box("slope", {0, 0, 0}, {10, 0.5f, 10});
    slope->GetTransform().SetEulerAngles({0, 0, 30});
    Object* cube = rig.scene.CreateObject("cube");
    cube->GetTransform().SetPosition({0, 1.2f, 0});
    auto* rb = cube->AddComponent<RigidBody>();
    cube->AddComponent<eng::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    if (frozen) rb->SetConstraints(RigidBody::kFreezeRotation);
    rb->SetAngularVelocity({0, 0, 3});  // a frozen body takes none of it
    rig.Frames(60);
    const float angle = AngleFromIdentity(cube->GetTransform().Rotation());
    if (frozen) {
      EXPECT_LT(angle, 1e-3f);
      EXPECT_EQ(rb->AngularVelocity(), Vec3(0));
    } else {
      EXPECT_GT(angle, 0.3f);
    }
    // Freezing rotation must leave the position free, so the fall is checked in both runs.
    EXPECT_LT(cube->GetTransform().Position().y, 1.0f) << "it fell in both cases";
  }
}

// The ground's top is at 0.5 and the brick is 0.5 high, so the brick rests at 0.75 and the root,
// one unit above it, at 1.75. The root's sphere then ends at 1.5, well clear of the ground, so the
// brick is the only part that can touch.
TEST(Bodies, ChildCollidersMoveWithTheirBodyAsOneCompound) {
  Rig rig;
  Object* ground = rig.Box("ground", {0, 0, 0}, {10, 1, 10});
  auto* groundLog = ground->AddComponent<Recorder>();
  Object* root = rig.scene.CreateObject("stack");
  root->GetTransform().SetPosition({0, 3, 0});
  auto* rb = root->AddComponent<RigidBody>();
  // The brick hangs one unit to the side, so without this its landing would tip the whole stack
  // and spoil the expected heights.
  rb->SetConstraints(RigidBody::kFreezeRotation);
  root->AddComponent<eng::SphereCollider>()->SetRadius(0.25f);
  Object* brick = rig.scene.CreateObject("brick", root);
  brick->GetTransform().SetLocalPosition({1, -1, 0});  // hangs lowest: it must land first
  auto* brickCollider = brick->AddComponent<eng::BoxCollider>();
  brickCollider->SetSize({0.5f, 0.5f, 0.5f});
  auto* brickLog = brick->AddComponent<Recorder>();
  auto* rootLog = root->AddComponent<Recorder>();

  rig.Frames(90);

  // The ground has no RigidBody and is not counted, and the brick adds none of its own.
  EXPECT_EQ(rig.world.GetStats().bodies, 1);
  EXPECT_EQ(brickCollider->AttachedBody(), rb);
  EXPECT_NEAR(brick->GetTransform().Position().y, 0.75f, 0.05f) << "the brick rests on the ground";
  EXPECT_NEAR(root->GetTransform().Position().y, 1.75f, 0.05f) << "the body carries it at its offset";
  EXPECT_EQ(brickLog->collisionEnter, 1) << "the child's own object is told";
  EXPECT_EQ(rootLog->collisionEnter, 1) << "and so is the body's object";
  ASSERT_EQ(groundLog->enters.size(), 1u);
  // The contact names the child that was hit as the collider but the parent's body as the body, so
  // a receiver can tell the parts of a compound apart.
  EXPECT_EQ(groundLog->enters[0].otherCollider, brickCollider);
  EXPECT_EQ(groundLog->enters[0].otherBody, rb);
  EXPECT_EQ(brickLog->enters.at(0).ownCollider, brickCollider);
}

TEST(Bodies, KinematicSpinningCompoundReportsWhichChildWasHit) {
  Rig rig;
  Object* stack = rig.scene.CreateObject("stack");
  stack->AddComponent<RigidBody>()->SetKinematic(true);
  std::vector<Object*> bricks;
  for (int i = 0; i < 4; ++i) {
    Object* b = rig.scene.CreateObject("brick", stack);
    // The centres are at x = -2.25, -0.75, 0.75 and 2.25. With bricks 1 wide this leaves gaps of
    // 0.5, so a ball of radius 0.2 over x = 0.75 can land on brick 2 alone.
    b->GetTransform().SetLocalPosition(Vec3(float(i) * 1.5f - 2.25f, 0, 0));
    b->AddComponent<eng::BoxCollider>()->SetSize({1, 0.5f, 1});
    b->AddComponent<Recorder>();
    bricks.push_back(b);
  }
  rig.Ball("ball", {0.75f, 1.5f, 0}, 0.2f);  // above brick 2
  rig.Frames(60);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(bricks[i]->GetComponent<Recorder>()->collisionEnter, i == 2 ? 1 : 0) << "brick " << i;
  // The stack and the ball count, while the four bricks are only shapes of the stack's body.
  EXPECT_EQ(rig.world.GetStats().bodies, 2);
}

TEST(Bodies, FreedPartFliesWithoutCollidersAndIsSilent) {
  // A ring part: a frozen body with a trigger; the ball entering it frees it.
  Rig rig;
  const int killed = eng::Physics::AddLayer("KILLED");
  Object* part = rig.Box("part", {1, 0, 0}, {1, 0.3f, 1}, /*trigger=*/true);
  auto* rb = part->AddComponent<RigidBody>();
  rb->SetConstraints(RigidBody::kFreezeAll);
  rb->SetUseGravity(false);
  auto* log = part->AddComponent<Recorder>();
  // This runs from inside the trigger callback, so the body changes from frozen to flying and
  // loses its collider while contacts are still being reported. The constraints go first, since a
  // frozen body would stay where it is whatever velocity it is given.
  log->onEnter = [&](const eng::Contact&) {
    rb->ClearConstraints();
    rb->SetUseGravity(true);
    rb->SetVelocity({8, 8, 8});
    rb->SetAngularVelocity({100, -50, 20});
    // With its only collider off, the part gets neither Stay nor Exit for the ball it has just
    // met, which the total of 1 below relies on.
    part->GetComponent<eng::BoxCollider>()->SetEnabled(false);
    part->SetLayer(killed);
  };
  Object* ball = rig.Ball("ball", {1, 1, 0}, 0.2f);
  ball->GetComponent<RigidBody>()->SetUseGravity(false);
  ball->GetComponent<RigidBody>()->SetVelocity({0, -6, 0});

  // In 0.1 s the ball comes down from 1 to about 0.4, so its lower edge is near 0.2 and still
  // above the part's top at 0.15.
  rig.Frames(6);
  EXPECT_EQ(part->GetTransform().Position(), Vec3(1, 0, 0)) << "frozen until freed";
  rig.Frames(30);
  ASSERT_EQ(log->triggerEnter, 1);
  EXPECT_EQ(log->Total(), 1);
  const Vec3 p = part->GetTransform().Position();
  // About half a second at 8 units per second would carry the part nearly 4 units along x and z,
  // so these bounds leave room for drag and for the steps before the hit.
  EXPECT_GT(p.x, 3);
  EXPECT_GT(p.z, 2);
  EXPECT_GT(AngleFromIdentity(part->GetTransform().Rotation()), 0.1f);
  EXPECT_LT(ball->GetTransform().Position().y, -1) << "the ball passed through";
}

TEST(Bodies, WritingTheTransformTeleportsADynamicBody) {
  Rig rig;
  Object* ball = rig.Ball("ball", {0, 0, 0}, 0.2f);
  auto* rb = ball->GetComponent<RigidBody>();
  // Without gravity the speed stays constant, so one step of 0.02 s moves the ball by 0.12 and the
  // result can be compared closely.
  rb->SetUseGravity(false);
  rb->SetVelocity({0, -6, 0});
  rig.Step();
  EXPECT_LT(ball->GetTransform().Position().y, -0.1f);
  ball->GetTransform().SetPosition({0, 5, 0});
  rig.Step();
  EXPECT_NEAR(ball->GetTransform().Position().y, 5 - 6 * 0.02f, 1e-3f) << "moved on from the written pose";
  // The teleport changes the pose only, and the body keeps the velocity it had.
  EXPECT_NEAR(rb->Velocity().y, -6, 1e-3f);
}

// The rock's 0.5 box is doubled by its scale, so its half height is 0.5. Standing on the floor's
// top at 0.5, its centre is at 1.0 plus the hull's collision margin.
TEST(Bodies, ConvexHullBodyRestsOnAStaticMesh) {
  Rig rig;
  Object* floor = rig.scene.CreateObject("floor");
  floor->AddComponent<eng::MeshCollider>()->SetMesh(physics_test::BoxMesh({10, 1, 10}));
  Object* rock = rig.scene.CreateObject("rock");
  rock->GetTransform().SetPosition({0, 2, 0});
  rock->GetTransform().SetLocalScale(Vec3(2));
  rock->AddComponent<RigidBody>();
  rock->AddComponent<eng::ConvexHullCollider>()->SetMesh(*physics_test::BoxMesh({0.5f, 0.5f, 0.5f}));
  rig.Frames(90);
  EXPECT_NEAR(rock->GetTransform().Position().y, 0.5f + 0.5f + eng::ConvexHullCollider::kMargin, 0.04f)
      << "scaled to 1 x 1 x 1 by the world scale";
}

// While kinematic, the body must stay exactly in place, with no gravity saved up for later. Once
// dynamic, it falls about 0.2 in 0.2 s and reaches nearly -2 units per second, past both bounds.
TEST(Bodies, KinematicFlagHoldsTheBodyUntilItIsDynamicAgain) {
  Rig rig;
  Object* ball = rig.Ball("ball", {0, 5, 0}, 0.2f);
  auto* rb = ball->GetComponent<RigidBody>();
  rb->SetKinematic(true);
  rig.Frames(12);
  EXPECT_EQ(ball->GetTransform().Position(), Vec3(0, 5, 0));
  rb->SetKinematic(false);
  rig.Frames(12);
  EXPECT_LT(ball->GetTransform().Position().y, 4.9f);
  EXPECT_LT(rb->Velocity().y, -1);
}

}  // namespace

namespace turning {

// Six trigger parts in a ring on a kinematic body (as the tower's plain parts on its turning
// core): they move as one, and each reports for itself.
struct TurningRing {
  explicit TurningRing(Rig& rig) {
    core = rig.scene.CreateObject("core");
    core->AddComponent<RigidBody>()->SetKinematic(true);
    for (int k = 0; k < 6; ++k) {
      Object* part = rig.scene.CreateObject("part", core);
      const float a = glm::radians(60.0f * float(k));
      // A positive turn about y carries +x towards -z, hence the minus sign. Each part is then the
      // point (2, 0, 0) turned by 60 k degrees, and turning the core by a multiple of 60 puts one
      // part exactly where another was.
      part->GetTransform().SetLocalPosition({2 * std::cos(a), 0, -2 * std::sin(a)});
      part->GetTransform().SetLocalRotation(glm::angleAxis(a, Vec3(0, 1, 0)));
      auto* box = part->AddComponent<eng::BoxCollider>();
      box->SetSize({1, 0.2f, 1});
      box->SetTrigger(true);
      // Logs and parts are filled together, so index k means the same part in both. The scene owns
      // the objects, so the rig must outlive the ring.
      logs.push_back(part->AddComponent<Recorder>());
      parts.push_back(part);
    }
  }
  // A kinematic ball pushed down through the ring at x = 2, over part 0 when the ring is not turned.
  int EntersOfADrop(Rig& rig) {
    Object* ball = rig.Ball("ball", {2, 1, 0}, 0.2f, /*kinematic=*/true);
    auto* rb = ball->GetComponent<RigidBody>();
    // The ball goes from 1 to -1 in steps of 0.1. It overlaps a part while its centre is within
    // 0.3 of the ring's plane, so it cannot jump over the part between two steps.
    for (int i = 0; i < 20; ++i) {
      rb->MovePosition({2, 1 - 0.1f * float(i + 1), 0});
      rig.Step();
    }
    // Deactivation takes the ball out of the world at once, so it cannot meet a later drop's ball
    // or the ring once that is turned.
    ball->SetActive(false);
    rig.scene.Destroy(ball);
    rig.Step();
    int total = 0;
    // The logs are never cleared, so the result is the sum over all drops so far and callers have
    // to compare it with the previous total.
    for (Recorder* r : logs) total += r->triggerEnter;
    return total;
  }
  Object* core = nullptr;
  std::vector<Object*> parts;
  std::vector<Recorder*> logs;
};

TEST(Bodies, TriggersOnATurningBodyMoveAsOneAndEachReportsItself) {
  Rig rig;
  TurningRing ring(rig);
  rig.Step();
  const int objectsBefore = rig.world.GetStats().collisionObjects;
  EXPECT_LE(objectsBefore, 2) << "the body and one object for all six triggers";

  EXPECT_EQ(ring.EntersOfADrop(rig), 1);
  EXPECT_EQ(ring.logs[0]->triggerEnter, 1);

  // Turned by 120 degrees, part k sits at 60 k + 120 degrees: part 4 is on the ball's line.
  ring.core->GetTransform().SetRotation(glm::angleAxis(glm::radians(120.0f), Vec3(0, 1, 0)));
  EXPECT_EQ(ring.EntersOfADrop(rig), 2);
  EXPECT_EQ(ring.logs[4]->triggerEnter, 1);

  eng::RaycastHit hit;
  ASSERT_TRUE(eng::Physics::Raycast({2, 2, 0}, {0, -1, 0}, 5, eng::Physics::kAllLayers, hit, true));
  // All six triggers share one collision object, yet the ray has to name the single part it met
  // and the core's body.
  EXPECT_EQ(hit.object, ring.parts[4]);
  EXPECT_EQ(hit.body, ring.core->GetComponent<RigidBody>());

  // A part on another layer leaves the shared object; one that stops colliding is silent.
  const int quiet = eng::Physics::AddLayer("Quiet");
  eng::Physics::SetLayerCollision(quiet, eng::Physics::kDefaultLayer, false);
  ring.parts[4]->SetLayer(quiet);
  EXPECT_EQ(ring.EntersOfADrop(rig), 2) << "the quiet part under the ball reports nothing";
  EXPECT_FALSE(eng::Physics::Raycast({2, 2, 0}, {0, -1, 0}, 5, 1u << eng::Physics::kDefaultLayer, hit, true));
  // The layer is restored before the collider is disabled, so the silence in the next drop has one
  // cause only.
  ring.parts[4]->SetLayer(eng::Physics::kDefaultLayer);
  ring.parts[4]->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(ring.EntersOfADrop(rig), 2) << "a disabled part reports nothing";
  ring.parts[4]->GetComponent<eng::BoxCollider>()->SetEnabled(true);
  // Back on its layer and enabled, part 4 rejoins the others and reports its second entry.
  EXPECT_EQ(ring.EntersOfADrop(rig), 3);
  EXPECT_EQ(ring.logs[4]->triggerEnter, 2);
}

}  // namespace turning

TEST(Bodies, ABodyWithoutCollidersFallsAsBulletWouldAndSleepsWhenStill) {
  Rig rig;
  Object* chip = rig.scene.CreateObject("chip");
  auto* rb = chip->AddComponent<RigidBody>();
  // The closed formula below holds only without drag.
  rb->SetDrag(0);
  Object* still = rig.scene.CreateObject("still");
  auto* stillBody = still->AddComponent<RigidBody>();
  stillBody->SetUseGravity(false);
  rig.Step();
  const double start = eng::Time::GameTime();
  int steps = 0;
  // The small tolerance keeps rounding in the summed clock from adding a step. With 50 steps here
  // and the one before, n is 51, which gives y of about -5.20 and a speed of about -10.0.
  while (eng::Time::GameTime() - start < 1.0 - 1e-6) {
    rig.Step();
    ++steps;
  }
  // Semi-implicit Euler at 0.02 s: y after n steps is -g dt^2 n (n + 1) / 2, plus the first step.
  const float dt = eng::Time::kFixedDeltaTime;
  const float n = float(steps + 1);
  EXPECT_NEAR(chip->GetTransform().Position().y, -9.81f * dt * dt * n * (n + 1) / 2, 0.02f);
  EXPECT_NEAR(rb->Velocity().y, -9.81f * dt * n, 0.02f);
  EXPECT_EQ(rig.world.GetStats().bodies, 2);
  EXPECT_EQ(rig.world.GetStats().collisionObjects, 0) << "neither touches anything";

  rig.Frames(180);
  EXPECT_TRUE(stillBody->IsSleeping()) << "still for more than two seconds";
  EXPECT_FALSE(rb->IsSleeping());
  // Writing a velocity has to wake the sleeping body, which then covers one unit in one second.
  stillBody->SetVelocity({1, 0, 0});
  rig.Frames(60);
  EXPECT_NEAR(still->GetTransform().Position().x, 1, 0.05f);
}

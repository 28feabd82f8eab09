// Trigger and collision callbacks: when they begin, stay and end, who receives them, and what
// stops them (disabling, destruction, deactivation, the layer matrix).
#include <gtest/gtest.h>

#include "physics_rig.h"

namespace {

using eng::Object;
using eng::Vec3;
using physics_test::Recorder;
using physics_test::Rig;

// Drives a kinematic body down by MovePosition, one step at a time.
class Lift : public eng::Component {
  ENG_COMPONENT(Lift)
 public:
  // At a fixed step of 0.02 s this is 5 units per second downwards.
  Vec3 stepDelta{0, -0.1f, 0};
  // Each move starts from the body's own position, so the deltas add up step by step. The object
  // must carry a RigidBody, because the pointer is used without a check.
  void FixedUpdate() override {
    auto* rb = GetObject()->GetComponent<eng::RigidBody>();
    rb->MovePosition(rb->Position() + stepDelta);
  }
};

// The ball's lower edge falls one unit, from 1.5 to the ground's top at 0.5. About a second of
// rest is left after landing, some 50 steps with one Stay each, so more than 40 are expected.
TEST(Contacts, DroppedSphereBeginsOneCollisionAndStaysWhileResting) {
  Rig rig;
  Object* ground = rig.Box("ground", {0, 0, 0}, {10, 1, 10});
  Object* ball = rig.Ball("ball", {0, 2, 0}, 0.5f);
  auto* groundLog = ground->AddComponent<Recorder>();
  auto* ballLog = ball->AddComponent<Recorder>();

  rig.Frames(90);  // 1.5 s: lands after about 0.45 s, then rests

  EXPECT_EQ(ballLog->collisionEnter, 1);
  EXPECT_EQ(groundLog->collisionEnter, 1);
  EXPECT_EQ(ballLog->collisionExit, 0);
  EXPECT_GT(ballLog->collisionStay, 40);
  // Every step's contact is told to both sides, so the counts must match exactly.
  EXPECT_EQ(ballLog->collisionStay, groundLog->collisionStay);
  // What remains after taking off Enter and Stay covers Exit and all three trigger callbacks at
  // once.
  EXPECT_EQ(ballLog->Total() - ballLog->collisionEnter - ballLog->collisionStay, 0) << "no trigger callbacks";
  EXPECT_NEAR(ball->GetTransform().Position().y, 1.0f, 0.05f) << "rests on the top face";

  const eng::Contact& c = ballLog->enters.at(0);
  EXPECT_EQ(c.other, ground);
  EXPECT_EQ(c.otherCollider, ground->GetComponent<eng::BoxCollider>());
  // The ground is a bare collider, so there is no body to name.
  EXPECT_EQ(c.otherBody, nullptr);
  EXPECT_EQ(c.ownCollider, ball->GetComponent<eng::SphereCollider>());
  EXPECT_GT(c.normal.y, 0.9f) << "points from the ground towards the ball";
  // The value is the other side's velocity minus the receiver's own: a still ground seen from a
  // ball falling at about 4.4 gives +4.4.
  EXPECT_GT(c.relativeVelocity.y, 2.0f) << "the ground, seen from the falling ball, comes up";
  EXPECT_NEAR(c.point.y, 0.5f, 0.1f);
  // Seen from the ground, the same contact has its normal and its relative velocity reversed.
  const eng::Contact& g = groundLog->enters.at(0);
  EXPECT_EQ(g.otherBody, ball->GetComponent<eng::RigidBody>());
  EXPECT_LT(g.normal.y, -0.9f);
  EXPECT_LT(g.relativeVelocity.y, -2.0f);
  EXPECT_EQ(rig.world.GetStats().touchingPairs, 1);
}

// The ball has radius 0.3 and the plate half height 0.1, so they overlap while the centre is
// within 0.4 of the plate. That is a path of 0.8, or about 8 steps of 0.1, which leaves ample room
// for the four Stays required.
TEST(Contacts, KinematicSphereMovedThroughTriggerMeshEntersOnceAndExits) {
  Rig rig;
  Object* plate = rig.scene.CreateObject("plate");
  auto* mesh = plate->AddComponent<eng::MeshCollider>();
  // The ball is thicker than the plate, 0.6 against 0.2, so at every depth it still cuts the top
  // or the bottom face. The overlap with the mesh's surface therefore does not break halfway,
  // which would show as a second Enter.
  mesh->SetMesh(physics_test::BoxMesh({2, 0.2f, 2}));
  mesh->SetTrigger(true);
  auto* plateLog = plate->AddComponent<Recorder>();
  Object* ball = rig.Ball("ball", {0, 1, 0}, 0.3f, /*kinematic=*/true);
  ball->AddComponent<Lift>();
  auto* ballLog = ball->AddComponent<Recorder>();

  rig.Frames(8);
  EXPECT_EQ(ballLog->triggerEnter, 0) << "still above the plate";
  rig.Frames(20);  // about 24 steps: from y = 1 down to about -1.4

  EXPECT_LT(ball->GetTransform().Position().y, -1.0f) << "MovePosition moved the Transform";
  for (Recorder* r : {ballLog, plateLog}) {
    EXPECT_EQ(r->triggerEnter, 1);
    EXPECT_EQ(r->triggerExit, 1);
    EXPECT_GE(r->triggerStay, 4);
    EXPECT_EQ(r->collisionEnter + r->collisionStay + r->collisionExit, 0);
  }
  EXPECT_EQ(ballLog->enters.at(0).other, plate);
  EXPECT_EQ(ballLog->enters.at(0).otherCollider, mesh);
}

// Here the side without a body moves, through its Transform alone, and the next step has to notice
// the new overlap although the ball never moved.
TEST(Contacts, StaticTriggerMovedOntoAKinematicBodyEnters) {
  Rig rig;
  Object* ball = rig.Ball("ball", {0, 0, 0}, 0.3f, /*kinematic=*/true);
  auto* ballLog = ball->AddComponent<Recorder>();
  Object* zone = rig.Box("zone", {5, 0, 0}, {1, 1, 1}, /*trigger=*/true);
  rig.Frames(6);
  EXPECT_EQ(ballLog->triggerEnter, 0);
  zone->GetTransform().SetPosition({0.2f, 0, 0});
  rig.Step();
  EXPECT_EQ(ballLog->triggerEnter, 1);
}

TEST(Contacts, DisabledColliderGetsNoCallbacks) {
  Rig rig;
  Object* zone = rig.Box("zone", {0, 0, 0}, {2, 2, 2}, /*trigger=*/true);
  auto* zoneLog = zone->AddComponent<Recorder>();
  // Switched off before the first step, so the overlap is never seen while the collider is
  // enabled.
  zone->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  Object* ball = rig.Ball("ball", {0, 0, 0}, 0.3f, /*kinematic=*/true);
  auto* ballLog = ball->AddComponent<Recorder>();
  rig.Frames(10);
  EXPECT_EQ(zoneLog->Total(), 0);
  EXPECT_EQ(ballLog->Total(), 0);

  // Enabled again while overlapping: a fresh Enter.
  zone->GetComponent<eng::BoxCollider>()->SetEnabled(true);
  rig.Step();
  EXPECT_EQ(zoneLog->triggerEnter, 1);
  EXPECT_EQ(ballLog->triggerEnter, 1);
}

// Callbacks go out one at a time, and whether the colliders are still enabled counts at each
// delivery. The first recorder on partA disables both parts, so the second recorder on partA,
// partB and the ball, all due later in the same step, hear nothing.
TEST(Contacts, DisablingInTheFirstCallbackCancelsTheRestOfTheStep) {
  // Two parts of one ring, both entered in the same step; the first Enter breaks the ring.
  Rig rig;
  Object* ring = rig.scene.CreateObject("ring");
  Object* partA = rig.Box("partA", {0, 0, 0}, {1, 0.4f, 1}, /*trigger=*/true);
  // The parts overlap between x = 0 and 0.5 and have the same height, so a ball coming down at x =
  // 0.25 reaches both in the same step.
  Object* partB = rig.Box("partB", {0.5f, 0, 0}, {1, 0.4f, 1}, /*trigger=*/true);
  partA->SetParent(ring);
  partB->SetParent(ring);
  auto breakRing = [&](const eng::Contact&) {
    // Every part is switched off, including the one whose callback is running.
    for (Object* part : ring->Children()) part->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  };
  auto* logA = partA->AddComponent<Recorder>();
  auto* logB = partB->AddComponent<Recorder>();
  logA->onEnter = breakRing;
  logB->onEnter = breakRing;
  auto* laterOnA = partA->AddComponent<Recorder>();  // after the breaking component on the same object
  Object* ball = rig.Ball("ball", {0.25f, 2, 0}, 0.3f, /*kinematic=*/true);
  ball->AddComponent<Lift>()->stepDelta = {0, -0.5f, 0};  // reaches both parts in one step
  auto* ballLog = ball->AddComponent<Recorder>();

  rig.Frames(30);

  EXPECT_EQ(logA->triggerEnter, 1) << "the first part in creation order is told";
  EXPECT_EQ(logB->Total(), 0);
  EXPECT_EQ(laterOnA->Total(), 0);
  EXPECT_EQ(logA->Total(), 1) << "no Stay or Exit after the break";
  EXPECT_EQ(ballLog->Total(), 0) << "the ball's side of the same contact came after the break";
}

// Both ways of leaving the world drop the pair without an Exit, while the ground goes on reporting
// the ball that is left.
TEST(Contacts, DestroyedOrDeactivatedObjectGetsNoCallbacks) {
  Rig rig;
  Object* ground = rig.Box("ground", {0, 0, 0}, {10, 1, 10});
  auto* groundLog = ground->AddComponent<Recorder>();
  // The lower edge of each ball starts exactly at the ground's top, so both touch without a fall.
  Object* stays = rig.Ball("stays", {-2, 0.75f, 0}, 0.25f);
  Object* leaves = rig.Ball("leaves", {2, 0.75f, 0}, 0.25f);
  auto* staysLog = stays->AddComponent<Recorder>();
  rig.Frames(12);
  ASSERT_EQ(groundLog->collisionEnter, 2);
  ASSERT_EQ(staysLog->collisionEnter, 1);

  // Deactivated: out of the world at once, no Exit; back in on activation, with a new Enter.
  stays->SetActive(false);
  // The totals are taken before the step, so the one new event can only be the Stay with the other
  // ball.
  const int before = groundLog->Total();
  const int staysBefore = staysLog->Total();
  rig.Step();
  EXPECT_EQ(staysLog->Total(), staysBefore);
  EXPECT_EQ(groundLog->collisionExit, 0);
  EXPECT_EQ(groundLog->Total(), before + 1) << "only the Stay with the other ball";
  stays->SetActive(true);
  rig.Step();
  // The old pair was forgotten on deactivation, so the same touch counts as a new Enter and not as
  // a Stay.
  EXPECT_EQ(staysLog->collisionEnter, 2);

  eng::Ref<Object> gone(leaves);
  rig.scene.Destroy(leaves);
  // Destruction is completed during the frame, after which the Ref tests false. Counting starts
  // only after that.
  rig.Frames(1);
  ASSERT_FALSE(gone);
  const int staysEvents = groundLog->collisionStay;
  rig.Frames(6);
  EXPECT_EQ(groundLog->collisionExit, 0);
  // Six frames are 0.1 s, which holds five fixed steps.
  EXPECT_EQ(groundLog->collisionStay - staysEvents, 5) << "one Stay per step, all with the remaining ball";
  EXPECT_EQ(rig.world.GetStats().bodies, 1);
}

TEST(Contacts, LayerMatrixSuppressesSolidAndTriggerContacts) {
  struct Case {
    bool trigger;
    bool layersCollide;
  };
  // All four combinations run, each in a rig of its own, so no contact carries over.
  for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << ", layers collide " << c.layersCollide);
    Rig rig;
    const int killed = eng::Physics::AddLayer("KILLED");
    const int ballLayer = eng::Physics::AddLayer("Ball");
    eng::Physics::SetLayerCollision(killed, ballLayer, c.layersCollide);
    // The layers are asked for in the opposite order from the call above, which shows that the
    // matrix is symmetric.
    EXPECT_EQ(eng::Physics::LayersCollide(ballLayer, killed), c.layersCollide);
    Object* part = rig.Box("part", {0, 0, 0}, {4, 0.5f, 4}, c.trigger);
    part->SetLayer(killed);
    auto* partLog = part->AddComponent<Recorder>();
    Object* ball = rig.Ball("ball", {0, 1, 0}, 0.25f);
    ball->SetLayer(ballLayer);
    rig.Frames(40);
    const int expected = c.layersCollide ? 1 : 0;
    EXPECT_EQ(c.trigger ? partLog->triggerEnter : partLog->collisionEnter, expected);
    if (!c.layersCollide) {
      EXPECT_EQ(partLog->Total(), 0);
    }
    // A ball held by the part rests at 0.5, while a free fall of 40 frames takes it more than two
    // units down from 1, so -0.5 separates the two clearly.
    const bool fellThrough = ball->GetTransform().Position().y < -0.5f;
    // A trigger never holds the ball, even when it reports it, so the ball stops only on a solid
    // part whose layer collides with its own.
    EXPECT_EQ(fellThrough, c.trigger || !c.layersCollide);
  }
}

TEST(Contacts, LayerChangeTakesEffectAtTheNextStep) {
  Rig rig;
  const int killed = eng::Physics::AddLayer("KILLED");
  eng::Physics::SetLayerCollision(killed, eng::Physics::kDefaultLayer, false);
  Object* ground = rig.Box("ground", {0, 0, 0}, {10, 1, 10});
  Object* ball = rig.Ball("ball", {0, 0.8f, 0}, 0.3f);
  auto* ballLog = ball->AddComponent<Recorder>();
  rig.Frames(12);
  ASSERT_EQ(ballLog->collisionEnter, 1);

  ball->SetLayer(killed);
  rig.Step();
  // Both objects are still in the world, so unlike deactivation, a layer change ends the pair with
  // a proper Exit.
  EXPECT_EQ(ballLog->collisionExit, 1) << "the pair no longer collides";
  const int afterExit = ballLog->Total();
  rig.Frames(30);
  EXPECT_EQ(ballLog->Total(), afterExit);
  EXPECT_LT(ball->GetTransform().Position().y, -0.5f) << "falls through the ground";

  // And back: a ball above the ground on "KILLED" lands once it returns to "Default".
  ball->GetComponent<eng::RigidBody>()->SetPosition({0, 1, 0});
  // The speed gained in the fall would survive the move, so it is cleared to let the ball drop
  // gently from just above the ground.
  ball->GetComponent<eng::RigidBody>()->SetVelocity(Vec3(0));
  ball->SetLayer(eng::Physics::kDefaultLayer);
  rig.Frames(30);
  EXPECT_EQ(ballLog->collisionEnter, 2);
  EXPECT_NEAR(ball->GetTransform().Position().y, 0.8f, 0.05f);
  (void)ground;
}

TEST(Contacts, LayerNamesAreRegisteredOnce) {
  // The layer table is static, so names added by earlier tests would otherwise still take up room.
  eng::Physics::ResetLayers();
  EXPECT_EQ(eng::Physics::LayerFromName("Default"), 0);
  const int killed = eng::Physics::AddLayer("KILLED");
  EXPECT_EQ(eng::Physics::AddLayer("KILLED"), killed);
  EXPECT_EQ(eng::Physics::LayerFromName("KILLED"), killed);
  EXPECT_EQ(eng::Physics::LayerName(killed), "KILLED");
  EXPECT_EQ(eng::Physics::LayerFromName("nope"), -1);
  // More names than the table can hold: once it is full, AddLayer answers -1 and leaves the
  // existing layers alone.
  for (int i = 0; i < 40; ++i) eng::Physics::AddLayer("L" + std::to_string(i));
  EXPECT_EQ(eng::Physics::AddLayer("one too many"), -1);
  // Each layer is one bit at its index, so if killed is 1 the mask is 1 | 2 = 3.
  EXPECT_EQ(eng::Physics::MaskOf({"Default", "KILLED"}), (1u << 0) | (1u << killed));
  // Leaves no full table behind for the tests that follow.
  eng::Physics::ResetLayers();
}

TEST(Contacts, TriggerOnABodyEntersAnotherTriggerButStaticTriggersIgnoreEachOther) {
  // A ball in fire mode is a trigger and still breaks the plain (trigger) parts it enters.
  Rig rig;
  Object* part = rig.Box("part", {0, 0, 0}, {2, 0.4f, 2}, /*trigger=*/true);
  auto* partLog = part->AddComponent<Recorder>();
  Object* other = rig.Box("otherStatic", {0, 0, 0}, {1, 1, 1}, /*trigger=*/true);
  auto* otherLog = other->AddComponent<Recorder>();
  Object* ball = rig.Ball("ball", {3, 0, 0}, 0.3f, /*kinematic=*/true);
  // With a body behind it, even a trigger can enter another trigger, which two bare ones cannot.
  ball->GetComponent<eng::SphereCollider>()->SetTrigger(true);
  rig.Frames(6);
  EXPECT_EQ(partLog->Total(), 0) << "two static triggers do not see each other";
  // At x = 1 the ball covers 0.7 to 1.3. The part reaches out to 1 and is entered, while the other
  // box ends at 0.5 and stays untouched.
  ball->GetComponent<eng::RigidBody>()->MovePosition({1.0f, 0, 0});
  rig.Step();
  EXPECT_EQ(partLog->triggerEnter, 1);
  EXPECT_EQ(otherLog->triggerEnter, 0);
}

}  // namespace

// Platform rings: building and colouring, walls and their shared material, the break (once,
// with the parts' flight, layer and timed removal), the wall bump, and who leaves ink dots.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "tests/game/tower_rig.h"

namespace {

using eng::Color;
using eng::Contact;
using eng::Object;
using eng::Vec3;
using qp::Figure;
using qp::FigurePart;
using tower_test::FakeBall;
using tower_test::FakeDot;
using tower_test::FakeMover;
using tower_test::TowerRig;

// The tests compare the returned pointers, not colours, to tell whether parts share one material.
// The part has to have a mesh renderer, as the lookup is not checked.
const eng::MaterialPtr& MaterialOf(FigurePart* part) {
  return part->GetObject()->GetComponent<eng::MeshRenderer>()->SharedMaterial();
}

// Fills in just the object and its collider, so a test can call a part's contact handlers
// directly, without moving bodies or stepping physics.
Contact ContactWith(Object* other) {
  Contact c;
  c.other = other;
  c.otherCollider = other->GetComponent<eng::Collider>();
  return c;
}

// The ring makes one copy of the template's material and gives it to all its parts. That keeps
// them in one batch, while colouring a ring leaves the template, and rings built from it later,
// untouched.
TEST(Figure, SetColorsBuildsAllPartsAroundTheAxisSharingTheRingsOwnMaterial) {
  TowerRig rig;
  Figure* ring = rig.Ring(Vec3(0), Color(1, 0, 0, 1));
  ASSERT_EQ(ring->m_parts.size(), 6u);
  ASSERT_EQ(ring->GetObject()->Children().size(), 6u);
  EXPECT_EQ(ring->m_c2, Color::Black());

  // Part 0 gives the reference that the loop compares each part with.
  const eng::MaterialPtr& own = MaterialOf(ring->m_parts[0].Get());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, rig.ringMaterial) << "the ring colours a copy, not the template's material";
  EXPECT_EQ(own->GetColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(rig.ringMaterial->GetColor(), Color::White());
  for (int k = 0; k < 6; ++k) {
    FigurePart* part = ring->m_parts[k].Get();
    EXPECT_FALSE(part->IsWall());
    EXPECT_EQ(MaterialOf(part), own) << "part " << k << " breaks the ring's batch";
    // Part k is turned by k * 60 degrees about the vertical axis.
    const eng::Quat expected = glm::angleAxis(glm::radians(60.0f * k), Vec3(0, 1, 0));
    // The absolute value accepts a quaternion and its negative, which are the same turn.
    EXPECT_NEAR(std::abs(glm::dot(part->GetTransform().LocalRotation(), expected)), 1.0f, 1e-5f) << "part " << k;
    EXPECT_NEAR(part->GetTransform().LocalPosition().y, ring->m_parts[0]->GetTransform().LocalPosition().y, 1e-6f);
  }

  // An all-zero mask afterwards changes nothing, and the ring is not built twice.
  ring->SetMask(std::vector<int>(10, 0));
  // Still six parts and six children: a mask that comes after the ring is built works on the
  // existing parts.
  EXPECT_EQ(ring->m_parts.size(), 6u);
  EXPECT_EQ(ring->GetObject()->Children().size(), 6u);
  for (auto& part : ring->m_parts) EXPECT_FALSE(part->IsWall());
}

// A wall differs from a plain part in two ways: its collider is solid where the others are
// triggers, and it uses the static wall material in place of the ring's own.
TEST(Figure, MaskTurnsOnlyTheRingsOwnPartsIntoSolidWallsOfOneSharedMaterial) {
  TowerRig rig;
  // Instantiated directly, so the mask is the first order this ring gets and has to build the
  // parts as well as mark them.
  Object* o = rig.scene.Instantiate(rig.ringTemplate, rig.core);
  auto* ring = o->GetComponent<Figure>();
  // Ten entries for a six-part ring: entries 6..9 have no part to change.
  ring->SetMask({1, 0, 1, 0, 0, 0, 1, 1, 1, 1}, Color(0, 1, 0, 1), Color(0.1f, 0.1f, 0.1f, 1));
  ASSERT_EQ(ring->m_parts.size(), 6u);
  // Entries 0 and 2 are the ones set within the six parts; the ones set at 6 to 9 must be ignored
  // and not read past the part list.
  const std::set<int> walls = {0, 2};
  for (int k = 0; k < 6; ++k) {
    FigurePart* part = ring->m_parts[k].Get();
    const bool wall = walls.count(k) > 0;
    EXPECT_EQ(part->IsWall(), wall) << "part " << k;
    EXPECT_EQ(part->GetObject()->GetComponent<eng::Collider>()->IsTrigger(), !wall) << "part " << k;
    EXPECT_EQ(MaterialOf(part) == FigurePart::_wallMaterial, wall) << "part " << k;
  }
  ASSERT_NE(FigurePart::_wallMaterial, nullptr);
  EXPECT_EQ(FigurePart::_wallMaterial->GetColor(), Color(0.1f, 0.1f, 0.1f, 1));
  // A search limited to position 0 finds the prefix only if the name begins with it.
  EXPECT_EQ(FigurePart::_wallMaterial->Name().rfind("n_", 0), 0u);
  EXPECT_EQ(MaterialOf(ring->m_parts[1].Get())->GetColor(), Color(0, 1, 0, 1));

  // A later level with another wall colour keeps the first: one material for every wall.
  Object* next = rig.scene.Instantiate(rig.ringTemplate, rig.core);
  auto* ring2 = next->GetComponent<Figure>();
  ring2->SetMask({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, Color(0, 0, 1, 1), Color(1, 1, 0, 1));
  // The second ring asks for yellow walls but gets the same material object in its first colour,
  // as that is created once and then reused.
  EXPECT_EQ(MaterialOf(ring2->m_parts[1].Get()), FigurePart::_wallMaterial);
  EXPECT_EQ(FigurePart::_wallMaterial->GetColor(), Color(0.1f, 0.1f, 0.1f, 1));
}

// Orders given to an inactive ring are stored, mask and both colours included, and carried out
// when it wakes.
TEST(Figure, RingToldWhileAsleepBuildsWhenItWakes) {
  TowerRig rig;
  Object* holder = rig.scene.CreateObject("holder", rig.core);
  // Has to come before the ring is instantiated under the holder, or the ring would wake at once
  // and build straight away.
  holder->SetActive(false);
  Object* hidden = rig.scene.Instantiate(rig.ringTemplate, holder);
  auto* ring = hidden->GetComponent<Figure>();
  ring->SetMask({0, 1, 0, 0, 1, 0, 0, 0, 0, 0}, Color(0, 1, 0, 1), Color(0.2f, 0.2f, 0.2f, 1));
  // One child is what the copy has before it is built; the full set appears on waking.
  EXPECT_EQ(hidden->Children().size(), 1u);
  EXPECT_TRUE(ring->m_parts.empty());
  EXPECT_TRUE(ring->IsBuildOrdered());
  rig.Frames(2);
  EXPECT_EQ(rig.world.GetStats().colliders, 0) << "an asleep ring is not in the physics world";

  // Waking builds the ring within this call, as the parts are checked before another frame runs.
  // Their colliders are counted only after frames have passed.
  holder->SetActive(true);
  ASSERT_EQ(ring->m_parts.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ring->m_parts[k]->IsWall(), k == 1 || k == 4) << "part " << k;
  EXPECT_EQ(MaterialOf(ring->m_parts[0].Get())->GetColor(), Color(0, 1, 0, 1));
  EXPECT_EQ(FigurePart::_wallMaterial->GetColor(), Color(0.2f, 0.2f, 0.2f, 1));
  rig.Frames(2);
  EXPECT_EQ(rig.world.GetStats().colliders, 6);
}

// Rings are scaled, and a larger scale lowers the top of a part, since the drop from the ring's
// origin is multiplied by it. The gap under a bouncing ball has to hold at each scale, and a real
// touch must still count.
TEST(Figure, BouncingBallClearsTheRingBelowAtEveryRingScale) {
  // The ball bounces 0.3 below the last broken ring; the next ring sits 0.28 below it.
  for (float scale : {0.9f, 1.0f, 1.1f}) {
    TowerRig rig;
    Figure* ring = rig.Ring(Vec3(0, -0.28f, 0));
    ring->GetTransform().SetLocalScale(Vec3(scale));
    rig.Ball(Vec3(qp::TowerLayout::kBallLineRadius, -0.3f, 0));
    rig.RunFor(0.2);
    EXPECT_EQ(rig.crashes, 0) << "scale " << scale;
    // Sunk 3 cm into the part's top, it breaks the ring.
    const float top = -0.28f - qp::TowerLayout::kPartTopDrop * scale;
    // The centre is one ball radius above the part's top, less 0.03, so the lowest point of the
    // ball is 3 cm inside the part.
    rig.Ball(Vec3(qp::TowerLayout::kBallLineRadius, top + qp::TowerLayout::kBallRadius - 0.03f, 0.3f));
    rig.RunFor(0.1);
    EXPECT_EQ(rig.crashes, 1) << "scale " << scale;
  }
}

// The hull replaces the round outer edge by straight chords, which come closest to the axis at
// their middle. Fewer parts mean wider ones, so the margin is tested from 2 to 10 parts.
TEST(Figure, HullChordsStayBeyondTheBallsReach) {
  for (int parts = 2; parts <= 10; ++parts) {
    qp::RingShape shape = tower_test::SixParts();
    shape.parts = parts;
    const auto points = qp::RingPartHullPoints(shape);
    // Hull points are relative to the part's pivot, halfway between the two radii on the x axis.
    // Adding this to x measures them from the ring's axis.
    const float pivot = (shape.innerRadius + shape.outerRadius) * 0.5f;
    std::vector<Vec3> outer;
    for (const Vec3& p : points)
      if (std::abs(std::hypot(p.x + pivot, p.z) - shape.outerRadius) < 1e-4f && p.y > 0)
        outer.push_back(p + Vec3(pivot, 0, 0));
    // At least two points are needed for one chord; with fewer, the loop below would check nothing
    // and pass.
    ASSERT_GE(outer.size(), 2u) << parts;
    for (size_t k = 0; k + 1 < outer.size(); ++k) {
      const Vec3 mid = (outer[k] + outer[k + 1]) * 0.5f;
      // The right side is the farthest the ball gets from the axis: the radius of its line plus
      // its own.
      EXPECT_GT(std::hypot(mid.x, mid.z), qp::TowerLayout::kBallLineRadius + qp::TowerLayout::kBallRadius) << parts;
    }
  }
}

// Both parts report the contact, but the first report kills the ring and the second must find that
// done, or the crash and the ball's counter would reach 2.
TEST(Figure, BallFallingThroughTwoPartsBreaksTheRingOnceAndScores) {
  TowerRig rig;
  Figure* ring = rig.Ring(Vec3(0, -1, 0));
  // Straddling the seam between parts 0 and 1 (at 30 degrees), so it enters both in one step.
  const float seam = glm::radians(30.0f);
  // A positive turn about the y axis takes +x towards -z, hence the minus sign for the point at 30
  // degrees.
  Object* ball = rig.Ball(Vec3(1.05f * std::cos(seam), 0, -1.05f * std::sin(seam)));
  ball->GetComponent<eng::RigidBody>()->SetVelocity(Vec3(0, -6, 0));
  rig.RunFor(0.5);

  EXPECT_EQ(rig.crashes, 1);
  EXPECT_TRUE(ring->IsKilled());
  EXPECT_EQ(ball->GetComponent<FakeBall>()->killCounter, 1);
  const Vec3 ringPos = ring->GetTransform().Position();
  const Vec3 last = ball->GetComponent<FakeMover>()->lastKill;
  EXPECT_FLOAT_EQ(last.y, ringPos.y) << "LastKillPos is lowered to the broken ring";
  EXPECT_LT(ball->GetTransform().Position().y, -2) << "the ball went through";
}

// The broken ring, its material and its parts go at different times: the ring between 0.95 and
// 1.05 s, the material around 2 s and the parts around 3 s. Each pair of checks encloses one
// removal.
TEST(Figure, KillMeFreesEveryPartOutwardsOnTheKilledLayerAndRemovesThingsOnTime) {
  TowerRig rig;
  Figure* ring = rig.Ring();
  // Gives the ring a part that uses the shared wall material, which other rings need and which
  // must not be destroyed along with the ring's own.
  ring->m_parts[3]->SetWall(Color::Black());  // the wall material must survive
  std::vector<Object*> parts;
  // These turn false once their object is destroyed, so they can be tested after the raw pointers
  // above have become invalid.
  std::vector<eng::Ref<Object>> partRefs;
  for (auto& p : ring->m_parts) {
    parts.push_back(p->GetObject());
    partRefs.emplace_back(p->GetObject());
  }
  // Held as its own pointer, since the ring is gone by the time the material's removal is checked.
  const eng::MaterialPtr own = MaterialOf(ring->m_parts[0].Get());
  const eng::MaterialPtr wall = FigurePart::_wallMaterial;
  eng::Ref<Object> ringRef(ring->GetObject());

  ring->KillMe();
  EXPECT_TRUE(ring->IsKilled());
  EXPECT_TRUE(ringRef->Children().empty());
  for (Object* part : parts) {
    EXPECT_EQ(part->Parent(), rig.tower) << "moved to the ring's grandparent, the core's parent";
    EXPECT_EQ(part->Layer(), rig.killedLayer);
    EXPECT_FALSE(part->GetComponent<eng::Collider>()->Enabled());
    auto* body = part->GetComponent<eng::RigidBody>();
    EXPECT_EQ(body->Constraints(), 0);
    // The sideways speed follows the side of the axis the part is on: negative x flies at -8, the
    // rest at 8, each also with 8 up and 8 along z.
    const float side = part->GetTransform().Position().x < 0 ? -8.0f : 8.0f;
    const Vec3 v = body->Velocity();
    EXPECT_FLOAT_EQ(v.x, side);
    EXPECT_FLOAT_EQ(v.y, 8.0f);
    EXPECT_FLOAT_EQ(v.z, 8.0f);
  }
  // Both sides occur for a six-part ring around the axis.
  EXPECT_GT(parts[0]->GetTransform().Position().x, 0);
  EXPECT_LT(parts[3]->GetTransform().Position().x, 0);

  struct Check {
    double at;
    bool ring, material, parts;
  };
  for (const Check& c :
       {Check{0.95, true, false, true}, Check{1.05, false, false, true}, Check{1.95, false, false, true},
        Check{2.05, false, true, true}, Check{2.95, false, true, true}, Check{3.05, false, true, false}}) {
    // The table holds absolute game times, so each pass runs only the time still missing up to the
    // next check.
    rig.RunFor(c.at - eng::Time::GameTime());
    EXPECT_EQ(static_cast<bool>(ringRef), c.ring) << "ring at " << c.at;
    EXPECT_EQ(own->IsDestroyed(), c.material) << "material at " << c.at;
    EXPECT_FALSE(wall->IsDestroyed());
    for (auto& part : partRefs) EXPECT_EQ(static_cast<bool>(part), c.parts) << "part at " << c.at;
  }
}

// Each hit while the ball is driven down is reported to the mover and leaves a dot, but sound and
// scaling belong to the bump, which does not start again while it is running.
TEST(Figure, WallHitWhileDrivenDownBumpsOnceAndReportsTheWall) {
  TowerRig rig;
  Figure* ring = rig.Ring();
  ring->SetMask({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  FigurePart* wall = ring->m_parts[0].Get();
  Object* ball = rig.Ball(Vec3(0, 5, 0));
  auto* mover = ball->GetComponent<FakeMover>();
  // Kept for an exact comparison: the bump must restore this very scale, or repeated hits would
  // slowly change the ring's size.
  const Vec3 s = ring->GetTransform().LocalScale();

  // Not driven down: the ball just bounces.
  wall->OnCollisionEnter(ContactWith(ball));
  EXPECT_EQ(mover->wallHits, 0);
  EXPECT_TRUE(rig.sounds.empty());

  mover->moved = true;
  wall->OnCollisionEnter(ContactWith(ball));
  wall->OnCollisionEnter(ContactWith(ball));  // during the bump: no second bump
  EXPECT_EQ(mover->wallHits, 2);
  EXPECT_EQ(rig.sounds, std::vector<std::string>{"ball_brick"});
  EXPECT_EQ(rig.crashes, 0);
  EXPECT_EQ(rig.Dots().size(), 2u) << "a wall hit always leaves a dot";

  rig.RunFor(0.05);
  // Early in the bump the ring is wider while its height stays the same.
  EXPECT_GT(ring->GetTransform().LocalScale().x, s.x);
  EXPECT_FLOAT_EQ(ring->GetTransform().LocalScale().y, s.y);
  rig.RunFor(0.25);
  EXPECT_EQ(ring->GetTransform().LocalScale(), s);
  wall->OnCollisionEnter(ContactWith(ball));
  EXPECT_EQ(rig.sounds.size(), 2u) << "a new bump once the first is over";

  // A plain part never reacts to a collision, and a killed ring ignores walls.
  ring->m_parts[1]->OnCollisionEnter(ContactWith(ball));
  EXPECT_EQ(mover->wallHits, 3);
  // Set directly, so that only the flag changes and the parts stay in place to be hit.
  ring->m_killed = true;
  wall->OnCollisionEnter(ContactWith(ball));
  EXPECT_EQ(mover->wallHits, 3);

  // A ball that died on another wall part of the same physics step is not reported again.
  ring->m_killed = false;
  ball->GetComponent<FakeBall>()->killed = true;
  // Lets the bump from the third hit run out first. Otherwise the missing sound could come from
  // that bump and not from the ball being dead.
  rig.RunFor(0.3);
  wall->OnCollisionEnter(ContactWith(ball));
  EXPECT_EQ(mover->wallHits, 3);
  EXPECT_EQ(rig.sounds.size(), 2u);
}

// Each row puts one ball in contact with one part and names the outcome. A ball with a mover
// breaks the ring unless it is stopped or killed; without one it only leaves a dot. A burning ball
// breaks the ring even through a wall, whether the contact comes as a collision or as a trigger.
TEST(Figure, ContactRulesByWhoTouches) {
  struct Case {
    const char* name;
    bool mover, stopped, killed, fire, onWall, collision;
    bool breaks;
    int dots;
  };
  const Case cases[] = {
      {"player ball, released", true, false, false, false, false, false, true, 0},
      {"player ball in grace time", true, true, false, false, false, false, false, 1},
      {"killed ball", true, false, true, false, false, false, false, 0},
      {"extra ball", false, false, false, false, false, false, false, 1},
      {"burning ball hits a wall", true, false, false, true, true, true, true, 0},
      {"burning ball enters a wall as a trigger", true, false, false, true, true, false, true, 0},
  };
  for (const Case& c : cases) {
    TowerRig rig;
    Figure* ring = rig.Ring();
    ring->SetMask({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Rows without a mover give a ball that lacks the component, so the lookup below returns null
    // and is skipped.
    Object* ball = rig.Ball(Vec3(0, 5, 0), c.mover);
    if (auto* m = ball->GetComponent<FakeMover>()) {
      m->stopped = c.stopped;
      // A wall collision counts only while the ball is driven down, as the bump test shows, so the
      // collision row sets this.
      m->moved = c.collision;
    }
    ball->GetComponent<FakeBall>()->killed = c.killed;
    ball->GetComponent<FakeBall>()->fire = c.fire;
    // The mask made part 0 the wall; part 1 is a plain one.
    FigurePart* part = ring->m_parts[c.onWall ? 0 : 1].Get();
    if (c.collision)
      part->OnCollisionEnter(ContactWith(ball));
    else
      part->OnTriggerEnter(ContactWith(ball));
    EXPECT_EQ(ring->IsKilled(), c.breaks) << c.name;
    EXPECT_EQ(rig.crashes, c.breaks ? 1 : 0) << c.name;
    EXPECT_EQ(ball->GetComponent<FakeBall>()->killCounter, c.breaks ? 1 : 0) << c.name;
    const auto dots = rig.Dots();
    ASSERT_EQ(static_cast<int>(dots.size()), c.dots) << c.name;
    for (FakeDot* dot : dots) {
      EXPECT_EQ(dot->builds, 1) << c.name;
      EXPECT_EQ(dot->color, ball->GetComponent<FakeBall>()->color) << c.name;
      // The dot is a child of the part it was left on, so it moves along with that part.
      EXPECT_EQ(dot->GetObject()->Parent(), part->GetObject()) << c.name;
      // The size varies from dot to dot, so the test checks its range and not one value.
      const float scale = dot->GetTransform().LocalScale().x;
      EXPECT_GE(scale, 0.4f) << c.name;
      EXPECT_LE(scale, 0.64f) << c.name;
    }
  }
}

// The last argument overrides the rule that a ball driven down leaves no dot; wall hits leave
// theirs even then.
TEST(Figure, BallDrivenDownLeavesNoDotUnlessForced) {
  TowerRig rig;
  Figure* ring = rig.Ring();
  Object* ball = rig.Ball(Vec3(0, 5, 0));
  ball->GetComponent<FakeMover>()->moved = true;
  Object* part = ring->m_parts[2]->GetObject();
  FigurePart::BornInq(ball, part, nullptr, Vec3(0), false);
  EXPECT_TRUE(rig.Dots().empty());
  FigurePart::BornInq(ball, part, nullptr, Vec3(0), true);
  ASSERT_EQ(rig.Dots().size(), 1u);
  // The dot appears at the ball's own position, 5 units up, and not at the zero vector that was
  // passed.
  EXPECT_LT(glm::distance(rig.Dots()[0]->GetTransform().Position(), ball->GetTransform().Position()), 1e-5f);
}

}  // namespace

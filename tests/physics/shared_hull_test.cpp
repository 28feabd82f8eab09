// Copies of a hull collider (template instances) share its hull and, at equal scales, one Bullet
// shape. Sharing must stay invisible: a copy that is scaled takes a shape of its new size while
// the others keep theirs, copies at different scales never share, and a copy that goes leaves
// the shape of the others alive. Each case places the copies where the world holds them
// differently: as static objects, in a kinematic body's compound or trigger group, or as the
// single shape of their own body.
#include <gtest/gtest.h>

#include "engine/physics/convex_hull_collider.h"
#include "physics_rig.h"

namespace {

using eng::Object;
using eng::Vec3;
using physics_test::Rig;

enum class Holder { Static, KinematicCompound, KinematicTriggers, OwnBody };

struct Case {
  const char* name;
  Holder holder;
  bool trigger;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SharedHull : public ::testing::TestWithParam<Case> {
 protected:
  SharedHull() {
    rig.world.SetGravity(Vec3(0));
    cube = rig.scene.CreateTemplate("cube");
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    auto* hull = cube->AddComponent<eng::ConvexHullCollider>();
    hull->SetPoints(corners);
    hull->SetTrigger(GetParam().trigger);
    if (GetParam().holder == Holder::OwnBody) cube->AddComponent<eng::RigidBody>()->SetKinematic(true);
    if (GetParam().holder == Holder::KinematicCompound || GetParam().holder == Holder::KinematicTriggers) {
      core = rig.scene.CreateObject("core");
      core->AddComponent<eng::RigidBody>()->SetKinematic(true);
    }
  }

  Object* Copy(float x, float scale = 1) {
    Object* o = rig.scene.Instantiate(cube, core);
    o->GetTransform().SetLocalPosition(Vec3(x, 0, 0));
    o->GetTransform().SetLocalScale(Vec3(scale));
    return o;
  }

  // Height of the top face of whatever collider lies under x, and which object that is.
  float TopAt(float x, Object** found = nullptr) {
    eng::RaycastHit hit;
    if (!eng::Physics::Raycast({x, 5, 0}, {0, -1, 0}, 10, eng::Physics::kAllLayers, hit, true)) return -1;
    if (found) *found = hit.object;
    return 5 - hit.distance;
  }

  Rig rig;
  Object* cube = nullptr;
  Object* core = nullptr;
};

TEST_P(SharedHull, EveryCopyKeepsItsOwnSize) {
  Object* a = Copy(0);
  Object* b = Copy(4);
  Object* big = Copy(8, 2);
  rig.Step();
  const float unit = TopAt(0);
  ASSERT_NEAR(unit, 0.5f, 0.03f);
  EXPECT_FLOAT_EQ(TopAt(4), unit);
  Object* hit = nullptr;
  EXPECT_NEAR(TopAt(8, &hit), 2 * unit, 0.03f) << "a copy at twice the scale does not share the small hull";
  EXPECT_EQ(hit, big);

  // Scaled in play (a ring's bump): only that copy grows, and it shrinks back.
  a->GetTransform().SetLocalScale(Vec3(2));
  rig.Step();
  EXPECT_NEAR(TopAt(0, &hit), 2 * unit, 0.03f);
  EXPECT_EQ(hit, a);
  EXPECT_FLOAT_EQ(TopAt(4, &hit), unit) << "the copy sharing a's old shape keeps its size";
  EXPECT_EQ(hit, b);
  EXPECT_NEAR(TopAt(8), 2 * unit, 0.03f);
  a->GetTransform().SetLocalScale(Vec3(1));
  rig.Step();
  EXPECT_FLOAT_EQ(TopAt(0), unit);
  EXPECT_NEAR(TopAt(8), 2 * unit, 0.03f);
}

TEST_P(SharedHull, ACopyThatGoesLeavesTheOthersTheirShape) {
  Object* a = Copy(0);
  Object* b = Copy(4);
  rig.Step();
  const float unit = TopAt(4);
  rig.scene.Destroy(a);
  rig.Step();
  // New shapes of the same hull and of other sizes are made after the last user of a's went.
  Object* c = Copy(8, 1.5f);
  rig.Step();
  Object* hit = nullptr;
  EXPECT_FLOAT_EQ(TopAt(4, &hit), unit);
  EXPECT_EQ(hit, b);
  EXPECT_LT(TopAt(0), -0.5f) << "nothing is left where a was";
  b->GetTransform().SetLocalScale(Vec3(1.5f));
  rig.Step();
  EXPECT_NEAR(TopAt(4), 1.5f * unit, 0.03f);
  rig.scene.Destroy(c);
  rig.Step();
  EXPECT_NEAR(TopAt(4, &hit), 1.5f * unit, 0.03f) << "b now holds the shape c held";
  EXPECT_EQ(hit, b);
}

INSTANTIATE_TEST_SUITE_P(Holders, SharedHull,
                         ::testing::Values(Case{"StaticSolid", Holder::Static, false},
                                           Case{"StaticTrigger", Holder::Static, true},
                                           Case{"KinematicCompound", Holder::KinematicCompound, false},
                                           Case{"KinematicTriggers", Holder::KinematicTriggers, true},
                                           Case{"OwnBody", Holder::OwnBody, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

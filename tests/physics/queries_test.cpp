// Scene queries: the nearest hit wins, masks and triggers filter, and casts see moved objects.
#include <gtest/gtest.h>

#include "physics_rig.h"

namespace {

using eng::Object;
using eng::Physics;
using eng::RaycastHit;
using eng::Vec3;
using physics_test::Rig;

// Casts rays and spheres into small hand-placed scenes and checks which object, body and distance
// come back. For a box that faces the ray, the expected distance is its centre minus half its
// depth, such as 3 - 0.5 = 2.5. Some tests step the physics first and others query straight after
// creating or changing objects; both must see the scene as it stands. A hit names the object that
// owns the collider, while its body may sit on a parent.
TEST(Queries, RaycastHitsTheNearestMatchingCollider) {
  Rig rig;
  // AddLayer returns an index, so the mask case shifts 1 by it. Near stays off this layer, and
  // that ray passes through it to back.
  const int far = Physics::AddLayer("Far");
  // Its front face is at 1 - 0.1 = 0.9, ahead of both solids, so the first case fails if the
  // triggers flag lets it through.
  Object* zone = rig.Box("zone", {0, 0, 1}, {1, 1, 0.2f}, /*trigger=*/true);
  Object* near = rig.Box("near", {0, 0, 3}, {1, 1, 1});
  Object* back = rig.Box("back", {0, 0, 6}, {1, 1, 1});
  back->SetLayer(far);

  struct Case {
    const char* name;
    float maxDistance;
    eng::LayerMask mask;
    bool triggers;
    Object* expected;
    float distance;
  };
  // The last ray ends at 2, short of near's face at 2.5. The zone is within its reach, but
  // triggers are off, so nothing is hit.
  const Case cases[] = {
      {"nearest solid", 20, Physics::kAllLayers, false, near, 2.5f},
      {"trigger when asked", 20, Physics::kAllLayers, true, zone, 0.9f},
      {"mask skips near", 20, 1u << far, false, back, 5.5f},
      {"too short", 2, Physics::kAllLayers, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, hit, c.triggers);
    ASSERT_EQ(found, c.expected != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.object, c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // The ray runs along +z from the origin, so the face it meets points back at it and the hit
    // point's z equals the distance.
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
  }
}

TEST(Queries, RaycastKeepsLookingWhileANearerHitIsPossible) {
  // The slab's box starts before the near box, but the ray meets the slab itself further on; the
  // stack's children (one compound) are hit nearest first, and a removed child is seen through.
  Rig rig;
  Object* slab = rig.Box("slab", {0.9f, 0, 3}, {4, 1, 0.1f});
  // Turned, the slab's bounds begin at about 3 - (2 + 0.05) * 0.707 = 1.55, before near's face at
  // 1.7, yet along x = 0 its surface lies at about 2.03. A cast that settled for the first bounds
  // it entered would wrongly return the slab.
  slab->GetTransform().SetRotation(glm::angleAxis(glm::radians(-45.0f), Vec3(0, 1, 0)));
  Object* near = rig.Box("near", {0, 0, 1.8f}, {1, 1, 0.2f});
  Object* stack = rig.scene.CreateObject("stack");
  stack->GetTransform().SetPosition({0, 5, 0});
  stack->AddComponent<eng::RigidBody>()->SetKinematic(true);
  std::vector<Object*> children;
  for (float z : {3.0f, 5.0f, 7.0f}) {
    Object* c = rig.Box("child", {0, 5, z}, {1, 1, 1});
    // The child keeps its world placement. If (0, 5, z) were taken as local, it would move up to y
    // = 10 and the rays at y = 5 would miss.
    c->SetParent(stack, true);
    children.push_back(c);
  }
  rig.Step();

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
  EXPECT_EQ(hit.object, near);
  EXPECT_NEAR(hit.distance, 1.7f, 1e-3f);
  // No step runs before the next cast, so deactivation has to take effect at once.
  near->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
  EXPECT_EQ(hit.object, slab);
  EXPECT_GT(hit.distance, 1.7f);

  // Each pass hits the nearest child still enabled, whose face is at 2.5, 4.5 or 6.5, then
  // disables its collider to open the way to the next. After the last one the ray must miss,
  // although the stack's body is still there.
  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.object, children[i]);
    EXPECT_EQ(hit.collider, children[i]->GetComponent<eng::BoxCollider>());
    EXPECT_EQ(hit.body, stack->GetComponent<eng::RigidBody>());
    EXPECT_NEAR(hit.distance, 2.5f + 2.0f * float(i), 1e-3f);
    children[i]->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  }
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
}

TEST(Queries, QueriesSeeTransformsMovedSinceTheLastStep) {
  Rig rig;
  Object* wall = rig.Box("wall", {0, 0, 3}, {1, 1, 1});
  rig.Step();
  // No step follows the move, so the cast must pick up the new transform itself: 8 - 0.5 = 7.5,
  // where the old place would give 2.5.
  wall->GetTransform().SetPosition({0, 0, 8});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  wall->SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit)) << "left the world at once";
}

TEST(Queries, SphereCastAndOverlapFindBodiesAndChildren) {
  Rig rig;
  Object* ball = rig.Ball("ball", {0, 5, 0}, 0.5f, /*kinematic=*/true);
  Object* child = rig.Box("child", {2, 5, 0}, {1, 1, 1});
  // The child has no body of its own; under the ball it counts as part of the ball's body, which
  // the cast reports beside the child object.
  child->SetParent(ball);
  Object* zone = rig.Box("zone", {0, -3, 0}, {2, 2, 2}, /*trigger=*/true);

  RaycastHit hit;
  // At x = 2 the sphere passes clear of the ball. It touches the child's underside after its
  // centre has travelled 5 - 0.5 - 0.25 = 4.25.
  ASSERT_TRUE(Physics::SphereCast({2, 0, 0}, 0.25f, {0, 1, 0}, 10, Physics::kAllLayers, hit));
  EXPECT_EQ(hit.object, child);
  EXPECT_EQ(hit.body, ball->GetComponent<eng::RigidBody>());
  EXPECT_NEAR(hit.distance, 4.25f, 0.02f);

  // The zone is a trigger and is still returned, unlike in a raycast with the triggers flag off.
  EXPECT_EQ(Physics::OverlapSphere({0, -3, 0}, 0.1f),
            std::vector<eng::Collider*>{zone->GetComponent<eng::BoxCollider>()});
  // The ball's surface at x = 0.5 and the child's face at x = 1.5 are both 0.5 from the centre,
  // inside the 0.6 radius. The checks also fix the order, ball before child.
  const auto both = Physics::OverlapSphere({1, 5, 0}, 0.6f);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->GetObject(), ball);
  EXPECT_EQ(both[1]->GetObject(), child);
  EXPECT_TRUE(Physics::OverlapSphere({0, 10, 0}, 1).empty());
}

}  // namespace

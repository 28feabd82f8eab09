// One physics step of a tower: rings of 10 trigger parts (convex hulls of annular sectors)
// around a pole, and the ball dropping through them along its line. The second case keeps
// most rings of a long tower deactivated, as the tower builder does with the hidden ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/convex_hull_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace {

using eng::Object;
using eng::Vec3;

constexpr int kPartsPerRing = 10;
constexpr float kRingStep = 1.0f;

// Samples the arc at five angles, two radii and two heights, so 20 points; for 36 degrees the
// angles are 0, 9, 18, 27 and 36. The hull is convex, so its inner side is the straight chord
// between the end angles and the inner points between them lie inside it.
std::vector<Vec3> SectorPoints(float inner, float outer, float halfHeight, float degrees) {
  std::vector<Vec3> points;
  const float a1 = glm::radians(degrees);
  for (int i = 0; i <= 4; ++i) {
    const float a = a1 * float(i) / 4;
    for (float r : {inner, outer})
      for (float y : {-halfHeight, halfHeight}) points.push_back({std::sin(a) * r, y, std::cos(a) * r});
  }
  return points;
}

struct Tower {
  eng::Scene scene;
  // Takes the scene by reference, so it must stay declared after it: built second, destroyed
  // first.
  eng::PhysicsWorld world{scene};
  Object* ball = nullptr;
  eng::RigidBody* ballBody = nullptr;
  float top = 0;

  Tower(int rings, int activeRings) {
    eng::Time::Reset();
    const std::vector<Vec3> sector = SectorPoints(0.6f, 2.0f, 0.15f, 360.0f / kPartsPerRing);
    Object* pole = scene.CreateObject("pole");
    pole->GetTransform().SetPosition({0, -rings * kRingStep * 0.5f, 0});
    pole->AddComponent<eng::BoxCollider>()->SetSize({1, rings * kRingStep + 2, 1});
    for (int r = 0; r < rings; ++r) {
      Object* ring = scene.CreateObject("ring");
      ring->GetTransform().SetPosition({0, -r * kRingStep, 0});
      for (int p = 0; p < kPartsPerRing; ++p) {
        Object* part = scene.CreateObject("part", ring);
        // Yaw of 0, 36, up to 324 degrees turns the one shared point list into a closed ring.
        part->GetTransform().SetLocalEulerAngles({0, p * 360.0f / kPartsPerRing, 0});
        auto* hull = part->AddComponent<eng::ConvexHullCollider>();
        hull->SetPoints(sector);
        hull->SetTrigger(true);
      }
      // Done once the ring has its parts, so that a whole branch is switched off. With 200 rings
      // and 30 active, rings 30 to 199 go, 1700 parts in all.
      if (r >= activeRings) ring->SetActive(false);
    }
    top = 1;
    ball = scene.CreateObject("ball");
    // The distance from the axis is about 1.24, between the radii 0.6 and 2.0, so the ball's line
    // crosses each ring.
    ball->GetTransform().SetPosition({1.2f, top, 0.3f});
    ballBody = ball->AddComponent<eng::RigidBody>();
    // Without gravity the speed stays at 6 units a second, and triggers do not slow the ball.
    ballBody->SetUseGravity(false);
    ballBody->SetVelocity({0, -6, 0});
    ball->AddComponent<eng::SphereCollider>()->SetRadius(0.25f);
    // Done here to keep this setup cost out of the timed loop.
    world.FixedStep(eng::Time::kFixedDeltaTime);  // builds the Bullet objects
  }

  void Step(float bottom) {
    world.FixedStep(eng::Time::kFixedDeltaTime);
    if (ball->GetTransform().Position().y < bottom) ballBody->SetPosition({1.2f, top, 0.3f});
  }
};

void RunTower(benchmark::State& state, int rings, int active) {
  Tower tower(rings, active);
  // Taken from the active count, not the total: both cases turn back below -30, just under the
  // last active ring at -29, so their ball paths match.
  const float bottom = -active * kRingStep;
  int64_t contacts = 0;
  for (auto _ : state) {
    tower.Step(bottom);
    contacts += tower.world.GetStats().touchingPairs;
  }
  const auto stats = tower.world.GetStats();
  state.counters["colliders"] = stats.colliders;
  state.counters["objects"] = stats.collisionObjects;
  // A mean over all iterations, whereas the other two counters are a snapshot after the last step.
  state.counters["touching"] = double(contacts) / double(state.iterations());
}

void BM_Step300TriggerParts(benchmark::State& state) { RunTower(state, 30, 30); }
void BM_Step200RingsWith170Deactivated(benchmark::State& state) { RunTower(state, 200, 30); }

BENCHMARK(BM_Step300TriggerParts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step200RingsWith170Deactivated)->Unit(benchmark::kMicrosecond);

}  // namespace

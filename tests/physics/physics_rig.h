// A small physics scene for tests: Scene + MainLoop + PhysicsWorld run in frames of 1/60 s,
// a Recorder component that counts contact callbacks, and shape helpers.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/mesh_data.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

// Builds a scene whose main loop has the physics world attached as a system: a test places objects
// through the shape helpers, advances time in frames, then reads contacts or casts rays. The
// constructor resets the global time and layers before anything is created, and the destructor
// resets the layers again, so layers one test adds do not reach the next. Contacts land in a
// Recorder added to an object, which counts them by kind. The scene is declared first because the
// loop and the world are constructed from it, and so it is destroyed last.
struct Rig {
  Rig() {
    eng::Time::Reset();
    eng::Physics::ResetLayers();
    loop.AddSystem(&world);
  }
  ~Rig() { eng::Physics::ResetLayers(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Frame(1.0f / 60.0f);
  }
  // Runs frames until one fixed step has run.
  void Step() {
    // The body runs before the check because LastFixedSteps describes the latest frame, which may
    // already have run a fixed step before this call.
    do loop.Frame(1.0f / 60.0f);
    while (loop.LastFixedSteps() == 0);
  }

  // Adds no rigid body, so the box stands as static geometry unless a test parents it under an
  // object that has one.
  eng::Object* Box(const char* name, eng::Vec3 position, eng::Vec3 size, bool trigger = false) {
    eng::Object* o = scene.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* c = o->AddComponent<eng::BoxCollider>();
    c->SetSize(size);
    c->SetTrigger(trigger);
    return o;
  }
  eng::Object* Ball(const char* name, eng::Vec3 position, float radius, bool kinematic = false) {
    eng::Object* o = scene.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* rb = o->AddComponent<eng::RigidBody>();
    rb->SetKinematic(kinematic);
    o->AddComponent<eng::SphereCollider>()->SetRadius(radius);
    return o;
  }

  eng::Scene scene;
  eng::MainLoop loop{scene};
  eng::PhysicsWorld world{scene};
};

// Counts every contact callback its object receives; optional hooks run inside them.
class Recorder : public eng::Component {
  ENG_COMPONENT(Recorder)
 public:
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
  // Trigger and collision enters share this list in arrival order; stays and exits only move their
  // counters.
  std::vector<eng::Contact> enters;
  // Called after the counter and the list are updated, so a hook finds its own contact already
  // recorded.
  std::function<void(const eng::Contact&)> onEnter;

  int Total() const {
    return triggerEnter + triggerStay + triggerExit + collisionEnter + collisionStay + collisionExit;
  }

  void OnTriggerEnter(const eng::Contact& c) override {
    ++triggerEnter;
    enters.push_back(c);
    if (onEnter) onEnter(c);
  }
  void OnTriggerStay(const eng::Contact&) override { ++triggerStay; }
  void OnTriggerExit(const eng::Contact&) override { ++triggerExit; }
  void OnCollisionEnter(const eng::Contact& c) override {
    ++collisionEnter;
    enters.push_back(c);
    if (onEnter) onEnter(c);
  }
  void OnCollisionStay(const eng::Contact&) override { ++collisionStay; }
  void OnCollisionExit(const eng::Contact&) override { ++collisionExit; }
};

// A closed box surface centred on the origin.
inline std::shared_ptr<eng::MeshData> BoxMesh(eng::Vec3 size) {
  auto m = std::make_shared<eng::MeshData>();
  const eng::Vec3 h = size * 0.5f;
  // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 (binary 101) is (h.x, -h.y, h.z).
  for (int i = 0; i < 8; ++i) m->positions.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  // Two triangles per face, wound counter-clockwise seen from outside. Corners 0, 2, 1, for
  // example, give a normal along -z.
  m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return m;
}

}  // namespace physics_test

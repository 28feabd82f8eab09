/*
 * Sets up and takes down the physics world of a scene and runs its fixed step. The constructor
 * takes in what is already active in the scene, and the destructor cuts the links from those
 * components. Each step brings transforms in, simulates, brings the results out and then turns
 * changes in touching pairs into callbacks.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world_impl.h"

namespace eng {

PhysicsWorld::Impl::Impl() {
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Only moved objects get new bounding boxes: static ones sleep and are refreshed when moved.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::PhysicsWorld(Scene& scene) : m(std::make_unique<Impl>()) {
  ENG_ASSERT(s_instance == nullptr, "one PhysicsWorld per scene: destroy the old world before making a new one");
  s_instance = this;
  m->owner = this;
  m->world.setGravity(ToBt(m_gravity));
  // Bodies first, so the colliders found next attach to them.
  std::vector<RigidBody*> bodies;
  std::vector<Collider*> colliders;
  for (Object* root : scene.Roots()) {
    root->GetComponentsInChildren(bodies);
    root->GetComponentsInChildren(colliders);
  }
  for (RigidBody* b : bodies)
    if (b->IsActiveAndEnabled()) AddBody(b);
  for (Collider* c : colliders)
    if (c->IsActiveAndEnabled()) AddCollider(c);
}

PhysicsWorld::~PhysicsWorld() {
  // Objects leave Bullet's world before their slots are freed. The components may outlive this
  // world, and a null slot keeps their later calls from reaching it.
  for (auto& s : m->colliders) {
    if (s->object) m->world.removeCollisionObject(s->object.get());
    s->collider->m_slot.p = nullptr;
  }
  for (auto& b : m->bodies) {
    if (b->inBullet) m->world.removeRigidBody(b->rb.get());
    for (auto& g : b->groups)
      if (g->inWorld) m->world.removeCollisionObject(&g->object);
    b->body->m_slot.p = nullptr;
  }
  if (s_instance == this) s_instance = nullptr;
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  m_gravity = gravity;
  m->world.setGravity(ToBt(gravity));
  // Bullet keeps a gravity in each body, so the bodies are set one by one and woken; a sleeping
  // one would otherwise stay at rest under the new pull.
  for (auto& b : m->bodies) {
    if (b->body->m_useGravity && !b->body->m_kinematic) {
      b->rb->setGravity(ToBt(gravity));
      b->rb->activate(true);
    }
  }
}

void PhysicsWorld::FixedStep(float dt) {
  m->PushTransforms();
  m->Sync();
  // With 0 substeps Bullet makes one step of the full dt instead of dividing it: 0.02 gives a
  // single step of 0.02.
  m->world.stepSimulation(dt, 0, dt);
  m->StepBodiesAlone(dt);
  m->aabbsFresh = false;
  m->PullTransforms(dt);
  std::vector<Impl::Touch> now = m->CollectTouches();
  std::vector<Impl::Event> events = m->DiffTouches(now);
  // Replaced only after DiffTouches has compared against the old set, and before any callback
  // runs.
  m->touching = std::move(now);
  m->Dispatch(events);
}

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
  Stats s;
  for (auto& b : m->bodies) s.bodies += b->inWorld ? 1 : 0;
  s.colliders = int(m->colliders.size());
  s.collisionObjects = m->world.getNumCollisionObjects();
  s.touchingPairs = int(m->touching.size());
  s.callbacks = m->callbacks;
  return s;
}

}  // namespace eng

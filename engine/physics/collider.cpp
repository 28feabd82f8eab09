/*
 * Reports changes of a collider's settings to the physics world and finds the body it moves with.
 * The slot pointer is the switch: while it is null, the setters only store their value and
 * OnDisable does nothing.
 */
#include "engine/physics/collider.h"

#include <atomic>

#include "engine/core/object.h"
#include "engine/physics/bullet_glue.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace detail {
CreationSerial::CreationSerial() {
  static std::atomic<uint64_t> next{1};
  value = next++;
}
}  // namespace detail

void Collider::TakeNewSerial() {
  ENG_ASSERT(!InWorld(), "renumber a collider only while it is out of the world (its object inactive)");
  // Goes through a temporary's value because assigning one CreationSerial to another keeps the old
  // number.
  m_serial.value = detail::CreationSerial().value;
}

void Collider::SetTrigger(bool trigger) {
  if (m_trigger == trigger) return;
  m_trigger = trigger;
  if (m_slot.p) PhysicsWorld::Instance()->ColliderChanged(this);
}

void Collider::SetMaterial(const PhysicsMaterial& material) {
  m_material = material;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (m_slot.p) PhysicsWorld::Instance()->ColliderChanged(this, true);
}

RigidBody* Collider::AttachedBody() const {
  // Without a body recorded in the slot, the walk starts at the collider's own object and goes up,
  // so the nearest active, enabled body wins.
  if (m_slot.p && m_slot.p->body) return m_slot.p->body->body;
  for (const Object* o = GetObject(); o; o = o->Parent()) {
    std::vector<RigidBody*> bodies;
    o->GetComponents(bodies);
    for (RigidBody* b : bodies)
      if (b->IsActiveAndEnabled()) return b;
  }
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->AddCollider(this);
}

void Collider::OnDisable() {
  if (m_slot.p) PhysicsWorld::Instance()->RemoveCollider(this);
}

void Collider::ApplyScale(btCollisionShape& shape, const Vec3& scale) const { shape.setLocalScaling(ToBt(scale)); }

BuiltShape Collider::SharedShape(const Vec3&) const { return {}; }

}  // namespace eng

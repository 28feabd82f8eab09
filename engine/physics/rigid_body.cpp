/*
 * Holds a body's settings in the component's fields and tells PhysicsWorld about changes while a
 * slot exists. Velocities, forces and poses go straight to the Bullet body found by Live; with no
 * such body, the stored velocity and the Transform answer instead. MovePosition and MoveRotation
 * only record a request, which the next transform push applies.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/physics/bullet_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {

// Gives 0 for a frozen axis and 1 for a free one, to be multiplied into a vector: kFreezePositionY
// yields (1, 0, 1).
btVector3 LinearFactor(uint8_t c) {
  return {c & RigidBody::kFreezePositionX ? 0.0f : 1.0f, c & RigidBody::kFreezePositionY ? 0.0f : 1.0f,
          c & RigidBody::kFreezePositionZ ? 0.0f : 1.0f};
}

btVector3 AngularFactor(uint8_t c) {
  return {c & RigidBody::kFreezeRotationX ? 0.0f : 1.0f, c & RigidBody::kFreezeRotationY ? 0.0f : 1.0f,
          c & RigidBody::kFreezeRotationZ ? 0.0f : 1.0f};
}

// The Bullet body while it is dynamic and in a world; everything else keeps to the fields.
btRigidBody* Live(const detail::NoCopyPtr<BodySlot>& slot) { return slot.p ? slot.p->rb.get() : nullptr; }

}  // namespace

void RigidBody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->AddBody(this);
}

void RigidBody::OnDisable() {
  // The slot is empty if no world existed at OnEnable, and then there is nothing to remove.
  if (m_slot.p) PhysicsWorld::Instance()->RemoveBody(this);
}

void RigidBody::SetMass(float mass) {
  // The lower limit keeps the division by mass in AddImpulse finite.
  m_mass = std::max(mass, 1e-4f);
  SettingsChanged();
}

void RigidBody::SetUseGravity(bool use) {
  m_useGravity = use;
  SettingsChanged();
}

void RigidBody::SetKinematic(bool kinematic) {
  // Setting the same value again must not trigger BodyChanged.
  if (m_kinematic == kinematic) return;
  m_kinematic = kinematic;
  if (m_slot.p) PhysicsWorld::Instance()->BodyChanged(this);
}

void RigidBody::SetConstraints(uint8_t constraints) {
  // Bits outside the six axis flags are dropped, so 0xFF is stored as 0x3F.
  m_constraints = constraints & kFreezeAll;
  SettingsChanged();
}

void RigidBody::SetContinuousCollision(bool on) {
  m_continuous = on;
  SettingsChanged();
}

void RigidBody::SetDrag(float drag) {
  m_drag = std::clamp(drag, 0.0f, 1.0f);
  SettingsChanged();
}

void RigidBody::SetAngularDrag(float drag) {
  m_angularDrag = std::clamp(drag, 0.0f, 1.0f);
  SettingsChanged();
}

void RigidBody::SettingsChanged() {
  if (m_slot.p) PhysicsWorld::Instance()->BodyChanged(this);
}

Vec3 RigidBody::Velocity() const {
  // Live does not look at m_kinematic, so it is tested here; a kinematic body reports the stored
  // value.
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) return FromBt(rb->getLinearVelocity());
  return m_velocity;
}

// Frozen axes are zeroed before storing. The body is woken because a sleeping one would not act on
// its new velocity.
void RigidBody::SetVelocity(const Vec3& velocity) {
  m_velocity = velocity * FromBt(LinearFactor(m_constraints));
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) {
    rb->setLinearVelocity(ToBt(m_velocity));
    rb->activate(true);
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) return FromBt(rb->getAngularVelocity());
  return m_angularVelocity;
}

void RigidBody::SetAngularVelocity(const Vec3& radiansPerSecond) {
  m_angularVelocity = radiansPerSecond * FromBt(AngularFactor(m_constraints));
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) {
    rb->setAngularVelocity(ToBt(m_angularVelocity));
    rb->activate(true);
  }
}

// Without a live dynamic body the force is dropped, not kept for later.
void RigidBody::AddForce(const Vec3& force) {
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) {
    rb->applyCentralForce(ToBt(force));
    rb->activate(true);
  }
}

void RigidBody::AddImpulse(const Vec3& impulse) {
  if (m_kinematic) return;
  if (btRigidBody* rb = Live(m_slot)) {
    rb->applyCentralImpulse(ToBt(impulse));
    rb->activate(true);
  } else {
    // Out of the world the impulse goes into the stored velocity: 10 on mass 2 adds 5, except on
    // frozen axes.
    m_velocity += impulse / m_mass * FromBt(LinearFactor(m_constraints));
  }
}

void RigidBody::AddTorque(const Vec3& torque) {
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) {
    rb->applyTorque(ToBt(torque));
    rb->activate(true);
  }
}

Vec3 RigidBody::Position() const {
  // There is no kinematic test here, so a kinematic body in the world also reports its Bullet
  // pose.
  if (btRigidBody* rb = Live(m_slot)) return FromBt(rb->getWorldTransform().getOrigin());
  return GetTransform().Position();
}

Quat RigidBody::Rotation() const {
  if (btRigidBody* rb = Live(m_slot)) return FromBt(rb->getWorldTransform().getRotation());
  return GetTransform().Rotation();
}

void RigidBody::SetPosition(const Vec3& position) {
  // The world sees the Transform change and teleports the body before the next step.
  GetTransform().SetPosition(position);
  // A pending move would otherwise override this teleport at the next push.
  m_hasMovePosition = false;
  if (btRigidBody* rb = Live(m_slot)) {
    // Updating Bullet now makes Position() return the new value at once. The rotation is kept.
    btTransform t = rb->getWorldTransform();
    t.setOrigin(ToBt(position));
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
  }
}

void RigidBody::SetRotation(const Quat& rotation) {
  GetTransform().SetRotation(rotation);
  // Only a pending rotation is cancelled; a pending MovePosition still applies.
  m_hasMoveRotation = false;
  if (btRigidBody* rb = Live(m_slot)) {
    btTransform t = rb->getWorldTransform();
    t.setRotation(ToBt(glm::normalize(rotation)));
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
  }
}

// Before the next step a later call replaces an earlier one. The Transform stays unchanged until
// then.
void RigidBody::MovePosition(const Vec3& position) {
  m_movePosition = position;
  m_hasMovePosition = true;
}

void RigidBody::MoveRotation(const Quat& rotation) {
  m_moveRotation = glm::normalize(rotation);
  m_hasMoveRotation = true;
}

void RigidBody::Sleep() {
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) {
    // Velocities are cleared so that the body does not resume its old motion on waking.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
  }
}

void RigidBody::WakeUp() {
  if (btRigidBody* rb = Live(m_slot); rb && !m_kinematic) rb->activate(true);
}

// False for a kinematic body and for one outside the world.
bool RigidBody::IsSleeping() const {
  btRigidBody* rb = Live(m_slot);
  return rb && !m_kinematic && !rb->isActive();
}

}  // namespace eng

// A rigid body on an object: its colliders and those of its descendants (down to the next body)
// move as one compound. A dynamic body drives its Transform from the simulation (writing the
// Transform from outside teleports it); a kinematic body follows its Transform or MovePosition /
// MoveRotation, pushing dynamic bodies. Settings may be made before the body is in a world; they
// apply when it joins (OnEnable) and stay with the component while it is out of the world.
#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"

namespace eng {

struct BodySlot;

class RigidBody : public Component {
  ENG_COMPONENT(RigidBody)
 public:
  // Constraint bits: frozen axes in world space.
  enum Constraint : uint8_t {
    kFreezePositionX = 1 << 0,
    kFreezePositionY = 1 << 1,
    kFreezePositionZ = 1 << 2,
    kFreezeRotationX = 1 << 3,
    kFreezeRotationY = 1 << 4,
    kFreezeRotationZ = 1 << 5,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
  };

  float Mass() const { return m_mass; }
  void SetMass(float mass);
  bool UseGravity() const { return m_useGravity; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return m_kinematic; }
  void SetKinematic(bool kinematic);

  // World-space linear velocity (units per second) and angular velocity (radians per second).
  // Frozen axes read and take 0.
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& velocity);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& radiansPerSecond);

  // A force acts during the next step; an impulse changes the velocity at once.
  void AddForce(const Vec3& force);
  void AddImpulse(const Vec3& impulse);
  void AddTorque(const Vec3& torque);

  uint8_t Constraints() const { return m_constraints; }
  void SetConstraints(uint8_t constraints);
  void ClearConstraints() { SetConstraints(0); }

  // The body's pose in the world (for a dynamic body, the simulated one).
  Vec3 Position() const;
  Quat Rotation() const;
  // Teleports at once, body and Transform.
  void SetPosition(const Vec3& position);
  void SetRotation(const Quat& rotation);
  // A kinematic move done by the next step, with the velocity that takes the body there.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);

  // Sweeps a sphere (the collider's inner radius) so a fast body does not pass through solids.
  bool ContinuousCollision() const { return m_continuous; }
  void SetContinuousCollision(bool on);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // Fraction of the velocity lost per second, 0..1.
  float Drag() const { return m_drag; }
  void SetDrag(float drag);
  float AngularDrag() const { return m_angularDrag; }
  void SetAngularDrag(float drag);

  bool InWorld() const { return m_slot.p != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void SettingsChanged();  // pushes flags, mass and damping to the Bullet body

  float m_mass = 1;
  bool m_useGravity = true;
  bool m_kinematic = false;
  bool m_continuous = false;
  uint8_t m_constraints = 0;
  float m_drag = 0;
  float m_angularDrag = 0.05f;
  Vec3 m_velocity{0};
  Vec3 m_angularVelocity{0};
  bool m_hasMovePosition = false;
  bool m_hasMoveRotation = false;
  Vec3 m_movePosition{0};
  Quat m_moveRotation{1, 0, 0, 0};
  detail::NoCopyPtr<BodySlot> m_slot;
};

}  // namespace eng

// Base of the collider components: a shape on an object, solid or a trigger, with a surface
// material. Without a RigidBody on its object or an ancestor a collider is static (it follows
// its transform when that moves); under a body it becomes part of that body's compound shape.
// The world holds it while it is enabled on an active object (OnEnable / OnDisable); from the
// moment it is disabled or destroyed it gets no further callbacks, not even ones already found.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCollisionShape;

namespace eng {

class RigidBody;
struct ColliderSlot;
struct BuiltShape;

// Bullet multiplies the values of the two touching colliders.
struct PhysicsMaterial {
  float friction = 0.5f;
  float bounciness = 0.0f;
};

namespace detail {
// A link to runtime state that stays with the original when a component is copied.
template <class T>
struct NoCopyPtr {
  T* p = nullptr;
  NoCopyPtr() = default;
  NoCopyPtr(const NoCopyPtr&) {}
  NoCopyPtr& operator=(const NoCopyPtr&) { return *this; }
};
// Creation order of a collider; a copy is a new collider with a new number.
struct CreationSerial {
  uint64_t value;
  CreationSerial();
  CreationSerial(const CreationSerial&) : CreationSerial() {}
  CreationSerial& operator=(const CreationSerial&) { return *this; }
};
}  // namespace detail

class Collider : public Component {
 public:
  bool IsTrigger() const { return m_trigger; }
  void SetTrigger(bool trigger);
  const PhysicsMaterial& Material() const { return m_material; }
  void SetMaterial(const PhysicsMaterial& material);

  // The body this collider moves with (on its object or the nearest ancestor), null when static.
  RigidBody* AttachedBody() const;
  // Creation order; contact callbacks of a step run in this order.
  uint64_t Serial() const { return m_serial.value; }
  // Numbers the collider as if it were made now: a copy made ahead of time and kept out of
  // play takes its place in the contact order when it comes into use. Only out of the world.
  void TakeNewSerial();
  bool InWorld() const { return m_slot.p != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Called by a subclass when its shape parameters change; the world rebuilds the shape.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  // The unscaled shape in the collider's own frame; the world applies center and scale.
  virtual BuiltShape BuildShape() const = 0;
  // Scales the built shape by the absolute world scale of the object.
  virtual void ApplyScale(btCollisionShape& shape, const Vec3& scale) const;
  // The shape at absolute world scale `scale`, shared with every collider of the same data at
  // that scale; empty when this kind of collider builds its own (BuildShape, then ApplyScale).
  virtual BuiltShape SharedShape(const Vec3& scale) const;
  virtual Vec3 LocalCenter() const { return Vec3(0); }
  virtual bool IsConcave() const { return false; }

  bool m_trigger = false;
  PhysicsMaterial m_material;
  detail::NoCopyPtr<ColliderSlot> m_slot;
  detail::CreationSerial m_serial;
};

}  // namespace eng

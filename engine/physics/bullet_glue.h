// Internal to the physics module: conversions between our maths types and Bullet's, and the
// record each Bullet collision object carries in its user pointer so the world can map
// manifolds and query hits back to colliders and bodies. Never included outside engine/physics.
#pragma once
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace eng {

class Collider;
class RigidBody;
struct BodySlot;

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet collision object stands for.
struct PhysicsProxy {
  enum class Kind : uint8_t { Static, Kinematic, Dynamic };
  Kind kind = Kind::Static;
  bool trigger = false;
  bool empty = false;            // a body without solid colliders: joins no pair
  int layer = 0;
  Collider* collider = nullptr;  // the one collider of a static or trigger object, or of a single-shape body
  BodySlot* body = nullptr;      // the rigid body this object belongs to (a trigger on a body included)
};

inline PhysicsProxy* ProxyOf(const btCollisionObject* o) { return static_cast<PhysicsProxy*>(o->getUserPointer()); }

}  // namespace eng

#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class Object;

// A collider's shape as built for Bullet; `shared` keeps data shared between copies alive.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::shared_ptr<void> shared;
};

// The world's runtime record of a collider in play.
struct ColliderSlot {
  Collider* collider = nullptr;
  size_t index = 0;  // position in the world's list
  BuiltShape built;
  Vec3 scale{1};     // absolute world scale applied to the shape
  // Its own collision object when static or a trigger; null while part of a body's shape.
  std::unique_ptr<btCollisionObject> object;
  PhysicsProxy proxy;
  BodySlot* body = nullptr;  // the body it moves with
  btTransform localToBody = btTransform::getIdentity();
  Object* seenParent = nullptr;
  bool dirty = true;  // to be attached (again) before the next step
};

// The world's runtime record of a rigid body in play.
struct BodySlot {
  RigidBody* body = nullptr;
  size_t index = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies: Bullet derives their velocity from it
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape emptyShape;
  std::vector<ColliderSlot*> solids;  // in creation order; the compound's children in this order
  std::vector<ColliderSlot*> triggers;
  PhysicsProxy proxy;
  bool concaveChild = false;
  bool inWorld = false;
  bool dirty = true;
  uint32_t seenVersion = 0;
  int seenLayer = 0;
  Vec3 velocityBeforeStep{0};
  // Where the triggers were last placed: they move again only when the body has moved.
  bool triggersPlaced = false;
  btTransform triggersPose = btTransform::getIdentity();
};

}  // namespace eng

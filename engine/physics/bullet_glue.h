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
struct TriggerGroup;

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
  bool empty = false;  // a body without solid colliders: joins no pair
  int layer = 0;
  Collider* collider = nullptr;   // the one collider of a static or trigger object, or of a single-shape body
  BodySlot* body = nullptr;       // the rigid body this object belongs to (a trigger on a body included)
  TriggerGroup* group = nullptr;  // a body's triggers of one layer: compound child i is group->members[i]
};

inline PhysicsProxy* ProxyOf(const btCollisionObject* o) { return static_cast<PhysicsProxy*>(o->getUserPointer()); }

}  // namespace eng

#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class Object;

// A compound whose box comes from the root of its child tree (which Bullet keeps exact as
// children are added, moved and removed) instead of a walk over every child.
class FastCompound : public btCompoundShape {
 public:
  explicit FastCompound(int initialChildCapacity = 0) : btCompoundShape(true, initialChildCapacity) {}
  void RefreshBounds() {
    const btDbvt* tree = getDynamicAabbTree();
    if (!tree || !tree->m_root) {
      recalculateLocalAabb();
      return;
    }
    m_localAabbMin = tree->m_root->volume.Mins();
    m_localAabbMax = tree->m_root->volume.Maxs();
  }
  // Gives child i a shape of the same kind (the same hull at another scale). Bullet's pair
  // algorithms read child shapes afresh each step, so touching pairs keep their contacts; the
  // caller then updates the child's transform, which refreshes its box in the tree.
  void ReplaceChildShape(int i, btCollisionShape* shape) {
    btCompoundShapeChild& child = m_children[i];
    child.m_childShape = shape;
    child.m_childMargin = shape->getMargin();
  }
};

// A collider's shape as built for Bullet; `shared` keeps data shared between copies alive. A
// shape `perScale` is shared by every collider of the same data at the same scale: it is never
// scaled in place, the collider takes the shape of its new scale instead.
struct BuiltShape {
  std::shared_ptr<btCollisionShape> shape;
  std::shared_ptr<void> shared;
  bool perScale = false;
};

// The world's runtime record of a collider in play.
struct ColliderSlot {
  Collider* collider = nullptr;
  size_t index = 0;  // position in the world's list
  BuiltShape built;
  Vec3 scale{1};  // absolute world scale applied to the shape
  // Its own collision object when static; null while part of a body's shape or trigger group.
  std::unique_ptr<btCollisionObject> object;
  PhysicsProxy proxy;
  BodySlot* body = nullptr;       // the body it moves with
  TriggerGroup* group = nullptr;  // a trigger on a body: the group it is child `groupIndex` of
  int groupIndex = -1;
  int childIndex = -1;  // a solid in its body's compound: the child it is
  btTransform localToBody = btTransform::getIdentity();
  Object* seenParent = nullptr;
  bool dirty = true;  // to be attached (again) before the next step
};

// The triggers of one layer on a body, as one compound collision object that moves with the
// body: a turning tower moves one object per step, not one per part.
struct TriggerGroup {
  int layer = 0;
  FastCompound compound;
  btCollisionObject object;
  std::vector<ColliderSlot*> members;  // compound child i is members[i]
  PhysicsProxy proxy;
  bool inWorld = false;
  bool boundsDirty = false;  // children changed: the compound's box is recomputed before use
};

// The world's runtime record of a rigid body in play.
struct BodySlot {
  RigidBody* body = nullptr;
  size_t index = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies: Bullet derives their velocity from it
  std::unique_ptr<FastCompound> compound;
  btEmptyShape emptyShape;
  std::vector<ColliderSlot*> solids;    // in creation order; the compound's children in this order
  std::vector<ColliderSlot*> triggers;  // the members of `groups`
  std::vector<std::unique_ptr<TriggerGroup>> groups;
  PhysicsProxy proxy;
  bool concaveChild = false;
  bool inWorld = false;  // rebuilt and in play
  // In Bullet's world. A dynamic body without solids touches nothing, so it stays out of it (no
  // box to update, no island to solve) and the world moves it itself: flying debris is free.
  bool inBullet = false;
  bool compoundBoundsDirty = false;  // a child moved: the box is refreshed once after the pushes
  // Shapes its solids left while the body waits for its rebuild; the old compound may still
  // point at them until then.
  std::vector<std::shared_ptr<btCollisionShape>> retiredShapes;
  Vec3 seenScale{1};
  uint32_t scalePass = 0;  // the push pass that last looked at the scale
  bool scaleChanged = false;
  bool dirty = true;
  uint32_t seenVersion = 0;
  int seenLayer = 0;
  Vec3 velocityBeforeStep{0};
  // Where the triggers were last placed: they move again only when the body has moved.
  bool triggersPlaced = false;
  btTransform triggersPose = btTransform::getIdentity();
};

}  // namespace eng

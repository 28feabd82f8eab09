// Internal to the physics module: the state behind PhysicsWorld, shared by the files that
// work on it: physics_world.cpp (life and the fixed step), physics_world_attach.cpp (colliders
// and bodies joining, leaving and rebuilt), physics_world_step.cpp (transforms in and out),
// physics_world_contacts.cpp (touching pairs and their callbacks) and physics_world_queries.cpp.
#pragma once
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/bullet_glue.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

inline bool PairAllowed(const PhysicsProxy& a, const PhysicsProxy& b) {
  if (a.empty || b.empty) return false;
  if (a.body && a.body == b.body) return false;
  if (a.kind == PhysicsProxy::Kind::Static && b.kind == PhysicsProxy::Kind::Static) return false;
  // Static and kinematic solids neither push nor report each other.
  if (!a.trigger && !b.trigger && a.kind != PhysicsProxy::Kind::Dynamic && b.kind != PhysicsProxy::Kind::Dynamic)
    return false;
  return Physics::LayersCollide(a.layer, b.layer);
}

inline btTransform ColliderPose(const Collider& c, Vec3 center) {
  const Transform& t = c.GetTransform();
  return ToBt(t.TransformPoint(center), t.Rotation());
}

inline btTransform BodyPose(const RigidBody& b) {
  const Transform& t = b.GetTransform();
  return ToBt(t.Position(), t.Rotation());
}

struct PhysicsWorld::Impl {
  struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const PhysicsProxy* a = ProxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
      const PhysicsProxy* b = ProxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
      return a && b && PairAllowed(*a, *b);
    }
  };

  enum class EventKind : uint8_t { Enter, Stay, Exit };

  // A touching collider pair; `a` has the lower creation serial.
  struct Touch {
    uint64_t lo = 0, hi = 0;
    bool trigger = false;
    Ref<Collider> a, b;
    Vec3 point{0};
    Vec3 normalTowardsA{0, 1, 0};
    btScalar depth = 0;

    bool operator<(const Touch& o) const {
      if (lo != o.lo) return lo < o.lo;
      if (hi != o.hi) return hi < o.hi;
      return trigger < o.trigger;
    }
    bool SameKey(const Touch& o) const { return lo == o.lo && hi == o.hi && trigger == o.trigger; }
  };

  struct Event {
    EventKind kind;
    Touch touch;
  };

  // A shape a ray may hit: where the ray enters its box (a fraction of the ray), the object, and
  // the compound child (-1 for the whole object).
  struct RayCandidate {
    btScalar enter;
    btCollisionObject* object;
    int child;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;
  PhysicsWorld* owner = nullptr;

  std::vector<std::unique_ptr<ColliderSlot>> colliders;
  // Per collider, densely packed: what the step polls (same index as `colliders`).
  struct Watch {
    const Object* object;
    uint32_t version;
    int layer;
    uint32_t bodyVersion;  // its body's transform version when `version` was taken
  };
  std::vector<Watch> watches;
  std::vector<std::unique_ptr<BodySlot>> bodies;
  std::unordered_map<const Object*, int> bodyObjects;  // objects carrying a body in play: how many
  bool dirty = false;
  std::vector<Touch> touching;                    // sorted, after the last step
  std::vector<Ref<Component>> scratchComponents;  // reused by Deliver
  std::vector<RayCandidate> rayCandidates;        // reused by ClosestRayHit
  bool aabbsFresh = false;                        // every moving object's box is up to date for queries
  uint32_t pushPass = 0;
  int callbacks = 0;

  Impl();

  // ---- attachment (physics_world_attach.cpp) ----

  BodySlot* FindBody(const Collider& c) const;
  static BuiltShape ShapeAt(const Collider& c, const Vec3& scale);
  void EnsureShape(ColliderSlot& s);

  // The collider's shape at its new scale `s.scale`. A shape of its own is scaled in place; a
  // shared one stays as it is for the others, and this collider takes the shape of its new
  // scale wherever Bullet holds it (`body`: its body when that is in play and not being rebuilt).
  void Rescale(ColliderSlot& s, BodySlot* body);

  void Detach(ColliderSlot& s);

  // Out of the world until the next Sync rebuilds its shape: a ring losing ten walls rebuilds the
  // tower's compound once, not ten times.
  void SuspendBody(BodySlot& b);

  TriggerGroup& GroupFor(BodySlot& b, int layer);
  void JoinGroup(BodySlot& b, ColliderSlot& s, int layer);
  void LeaveGroup(ColliderSlot& s);

  // Where a body's triggers are for this step (a kinematic body: its target).
  static const btTransform& TriggerPose(const BodySlot& b);

  void Attach(ColliderSlot& s);
  btTransform LocalToBody(const ColliderSlot& s, const BodySlot& b) const;
  void RebuildBody(BodySlot& b);
  void UpdateMassProps(BodySlot& b);
  void ApplySettings(BodySlot& b);
  void Sync();
  void MarkSubtreeColliders(Object* root);
  void Refilter(btCollisionObject* o);

  // ---- per step (physics_world_step.cpp) ----

  // Moved transforms, changed scales and layers go into Bullet: the collider pass, then the body
  // pass (which places the trigger groups the first one changed).
  void PushTransforms();
  void PushColliders();
  void PushCollider(ColliderSlot& s, Watch& w, uint32_t version, int layer);
  // The collider's new scale and pose, into its own object, its trigger group or its body's
  // compound (`body`: its body when that is in play and not being rebuilt).
  void MoveCollider(ColliderSlot& s, BodySlot* body);
  void PushColliderLayer(ColliderSlot& s, int layer);
  void PushBodies();
  void PushBody(BodySlot& b);
  // Moved solids change the body's shape: its box, and a dynamic body's inertia.
  void RefreshBodyShape(BodySlot& b);
  // The game set the body's Transform: Bullet's body goes there.
  void PlaceBody(BodySlot& b, const btTransform& pose);
  // MovePosition / MoveRotation since the last step.
  void ApplyBodyMove(BodySlot& b);

  // Whether the body's world scale changed since the last push pass that asked (asked at most
  // once per pass, so every collider of the body sees the same answer in a pass).
  bool BodyScaleChanged(BodySlot& b);

  // One step of a dynamic body outside Bullet's world, as Bullet steps a body that touches
  // nothing: gravity and forces into the velocity after damping, then the same integration.
  static void StepAlone(btRigidBody& rb, btScalar dt);

  void StepBodiesAlone(btScalar dt);

  // A kinematic body is where its target is, for queries as for the step: Bullet derives its
  // velocity for the step from the pose of the last step, which this leaves alone.
  static void MoveKinematic(BodySlot& b, const btTransform& target);

  // Triggers on a body sit where the body is for this step (a kinematic one: its target).
  void PlaceTriggers(BodySlot& b);

  // Simulated poses go into the Transforms; a kinematic move lands on its Transform.
  void PullTransforms(float dt);

  // ---- contacts (physics_world_contacts.cpp) ----

  Collider* ResolveCollider(const btCollisionObject* o, int index, const btVector3& point) const;

  // Drops the collider's pairs silently: a collider out of play gets no Exit.
  void ForgetTouches(const Collider* c);

  std::vector<Touch> CollectTouches();
  std::vector<Event> DiffTouches(const std::vector<Touch>& now) const;
  static Vec3 VelocityOf(const Collider& c);
  static bool BothInPlay(const Ref<Collider>& a, const Ref<Collider>& b);

  // Sends one event to every component of `own`'s object, and of its body's object when that is
  // another one; stops the moment either collider leaves play.
  int Deliver(EventKind kind, bool trigger, const Ref<Collider>& own, const Ref<Collider>& other, const Vec3& point,
              const Vec3& normal);

  void Dispatch(const std::vector<Event>& events);

  // ---- queries (physics_world_queries.cpp) ----

  void PrepareQuery();

  // The closest hit along from -> to, as Bullet's rayTest finds it, but testing shapes (and the
  // children of compounds) in the order the ray enters their boxes and stopping once the next box
  // starts beyond the closest hit: a ray down a tower tests the part it hits, not every part
  // below. `child` is set to the compound child under test while it is tested.
  void ClosestRayHit(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb, int& child);
  // The shapes whose boxes the ray enters, from the broadphase, in no order.
  void GatherRayCandidates(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);
  // The children of compound `o` whose boxes the ray enters.
  static void AddChildCandidates(btCollisionObject* o, const btVector3& from, const btVector3& to,
                                 std::vector<RayCandidate>& out);
  // The sorted candidates tested in turn until the next one starts beyond the closest hit.
  void TestRayCandidates(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                         int& child) const;

  void FillHit(const btCollisionObject* o, int index, const btVector3& point, const btVector3& normal, float distance,
               RaycastHit& hit) const;
};

}  // namespace eng

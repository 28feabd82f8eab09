#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/bullet_glue.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

// Solid contacts count as touching a little before Bullet's zero: a resting body hovers around
// it, and must not flicker between Exit and Enter. Triggers need a real overlap.
constexpr btScalar kSolidTouchSlop = 0.01f;

bool PairAllowed(const PhysicsProxy& a, const PhysicsProxy& b) {
  if (a.empty || b.empty) return false;
  if (a.body && a.body == b.body) return false;
  if (a.kind == PhysicsProxy::Kind::Static && b.kind == PhysicsProxy::Kind::Static) return false;
  // Static and kinematic solids neither push nor report each other.
  if (!a.trigger && !b.trigger && a.kind != PhysicsProxy::Kind::Dynamic && b.kind != PhysicsProxy::Kind::Dynamic)
    return false;
  return Physics::LayersCollide(a.layer, b.layer);
}

struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const PhysicsProxy* a = ProxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const PhysicsProxy* b = ProxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return a && b && PairAllowed(*a, *b);
  }
};

bool InMask(LayerMask mask, int layer) {
  if (layer < 0 || layer >= Physics::kMaxLayers) layer = Physics::kDefaultLayer;
  return (mask >> layer) & 1u;
}

btTransform ColliderPose(const Collider& c, Vec3 center) {
  const Transform& t = c.GetTransform();
  return ToBt(t.TransformPoint(center), t.Rotation());
}

btTransform BodyPose(const RigidBody& b) {
  const Transform& t = b.GetTransform();
  return ToBt(t.Position(), t.Rotation());
}

bool NearlyEqual(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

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

// Slab test of the segment from .. from + delta against a box: the fraction where it enters
// (0 when it starts inside).
bool RayEntersBox(const btVector3& from, const btVector3& delta, const btVector3& lo, const btVector3& hi,
                  btScalar& enter) {
  btScalar t0 = 0, t1 = 1;
  for (int k = 0; k < 3; ++k) {
    if (delta[k] == 0) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    const btScalar inv = 1 / delta[k];
    btScalar a = (lo[k] - from[k]) * inv, b = (hi[k] - from[k]) * inv;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  enter = t0;
  return true;
}

}  // namespace

struct PhysicsWorld::Impl {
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
  std::vector<Touch> touching;  // sorted, after the last step
  std::vector<Ref<Component>> scratchComponents;  // reused by Deliver
  std::vector<RayCandidate> rayCandidates;        // reused by ClosestRayHit
  bool aabbsFresh = false;  // every moving object's box is up to date for queries
  uint32_t pushPass = 0;
  int callbacks = 0;

  Impl() {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Only moved objects get new bounding boxes: static ones sleep and are refreshed when moved.
    world.setForceUpdateAllAabbs(false);
  }

  // ---- attachment ----

  BodySlot* FindBody(const Collider& c) const {
    for (const Object* o = c.GetObject(); o; o = o->Parent()) {
      // Most ancestors (a part's ring, the tower's root) carry no body: no cast over their components.
      if (!bodyObjects.contains(o)) continue;
      for (const auto& comp : o->Components()) {
        auto* rb = dynamic_cast<RigidBody*>(comp.get());
        if (rb && rb->m_slot.p) return rb->m_slot.p;
      }
    }
    return nullptr;
  }

  static BuiltShape ShapeAt(const Collider& c, const Vec3& scale) {
    BuiltShape b = c.SharedShape(scale);
    if (b.shape) return b;
    b = c.BuildShape();
    c.ApplyScale(*b.shape, scale);
    return b;
  }

  void EnsureShape(ColliderSlot& s) {
    if (s.built.shape) return;
    s.scale = glm::abs(s.collider->GetTransform().LossyScale());
    s.built = ShapeAt(*s.collider, s.scale);
  }

  // The collider's shape at its new scale `s.scale`. A shape of its own is scaled in place; a
  // shared one stays as it is for the others, and this collider takes the shape of its new
  // scale wherever Bullet holds it (`body`: its body when that is in play and not being rebuilt).
  void Rescale(ColliderSlot& s, BodySlot* body) {
    Collider& c = *s.collider;
    if (!s.built.perScale) {
      c.ApplyScale(*s.built.shape, s.scale);
      return;
    }
    BuiltShape next = ShapeAt(c, s.scale);
    btCollisionShape* shape = next.shape.get();
    if (s.object) {
      s.object->setCollisionShape(shape);
    } else if (s.group) {
      s.group->compound.ReplaceChildShape(s.groupIndex, shape);
    } else if (body && body->compound) {
      body->compound->ReplaceChildShape(s.childIndex, shape);
    } else if (body && body->rb->getCollisionShape() == s.built.shape.get()) {
      body->rb->setCollisionShape(shape);
    } else if (s.body) {
      s.body->retiredShapes.push_back(s.built.shape);
    }
    s.built = std::move(next);
  }

  void Detach(ColliderSlot& s) {
    if (s.object) {
      world.removeCollisionObject(s.object.get());
      s.object.reset();
    }
    if (s.group) LeaveGroup(s);
    if (BodySlot* b = s.body) {
      s.body = nullptr;
      if (std::erase(b->solids, &s)) SuspendBody(*b);
      std::erase(b->triggers, &s);
    }
  }

  // Out of the world until the next Sync rebuilds its shape: a ring losing ten walls rebuilds the
  // tower's compound once, not ten times.
  void SuspendBody(BodySlot& b) {
    if (b.inBullet) world.removeRigidBody(b.rb.get());
    b.inBullet = b.inWorld = false;
    b.rb->setCollisionShape(&b.emptyShape);
    b.compound.reset();
    b.dirty = dirty = true;
  }

  TriggerGroup& GroupFor(BodySlot& b, int layer) {
    for (auto& g : b.groups)
      if (g->layer == layer) return *g;
    auto g = std::make_unique<TriggerGroup>();
    g->layer = layer;
    g->proxy.trigger = true;
    g->proxy.body = &b;
    g->proxy.group = g.get();
    g->proxy.layer = layer;
    g->proxy.kind = b.proxy.kind;
    g->object.setCollisionShape(&g->compound);
    g->object.setUserPointer(&g->proxy);
    g->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    g->object.forceActivationState(DISABLE_DEACTIVATION);
    b.groups.push_back(std::move(g));
    return *b.groups.back();
  }

  void JoinGroup(BodySlot& b, ColliderSlot& s, int layer) {
    TriggerGroup& g = GroupFor(b, layer);
    s.group = &g;
    s.groupIndex = int(g.members.size());
    g.members.push_back(&s);
    g.compound.addChildShape(s.localToBody, s.built.shape.get());
    g.boundsDirty = true;
    b.triggersPlaced = false;
    if (!g.inWorld) {
      g.object.setWorldTransform(TriggerPose(b));
      world.addCollisionObject(&g.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      g.inWorld = true;
    }
  }

  void LeaveGroup(ColliderSlot& s) {
    TriggerGroup& g = *s.group;
    const int i = s.groupIndex;
    // The compound moves its last child into the gap; the members follow it.
    g.compound.removeChildShapeByIndex(i);
    g.members[size_t(i)] = g.members.back();
    g.members[size_t(i)]->groupIndex = i;
    g.members.pop_back();
    s.group = nullptr;
    s.groupIndex = -1;
    g.boundsDirty = true;
    if (g.members.empty() && g.inWorld) {
      world.removeCollisionObject(&g.object);
      g.inWorld = false;
    }
  }

  // Where a body's triggers are for this step (a kinematic body: its target).
  static const btTransform& TriggerPose(const BodySlot& b) {
    return b.body->m_kinematic && b.motion ? b.motion->m_graphicsWorldTrans : b.rb->getWorldTransform();
  }

  void Attach(ColliderSlot& s) {
    s.dirty = false;
    EnsureShape(s);
    Collider& c = *s.collider;
    Object* obj = c.GetObject();
    s.seenParent = obj->Parent();
    BodySlot* body = FindBody(c);
    s.body = body;
    watches[s.index] = {obj, c.GetTransform().Version(), obj->Layer(), body ? body->body->GetTransform().Version() : 0};
    if (body && !c.IsTrigger()) {
      body->solids.insert(std::upper_bound(body->solids.begin(), body->solids.end(), &s,
                                           [](const ColliderSlot* x, const ColliderSlot* y) {
                                             return x->collider->Serial() < y->collider->Serial();
                                           }),
                          &s);
      body->dirty = true;
      return;
    }
    if (body) {
      body->triggers.push_back(&s);
      s.localToBody = LocalToBody(s, *body);
      JoinGroup(*body, s, obj->Layer());
      return;
    }
    s.proxy = {};
    s.proxy.trigger = c.IsTrigger();
    s.proxy.collider = &c;
    s.proxy.layer = obj->Layer();
    s.proxy.kind = PhysicsProxy::Kind::Static;
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.built.shape.get());
    s.object->setWorldTransform(ColliderPose(c, c.LocalCenter()));
    s.object->setUserPointer(&s.proxy);
    s.object->setFriction(c.Material().friction);
    s.object->setRestitution(c.Material().bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    // A sleeping static object keeps its bounding box until we move it.
    s.object->forceActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }

  btTransform LocalToBody(const ColliderSlot& s, const BodySlot& b) const {
    return BodyPose(*b.body).inverse() * ColliderPose(*s.collider, s.collider->LocalCenter());
  }

  void RebuildBody(BodySlot& b) {
    b.dirty = false;
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    if (b.inBullet) world.removeRigidBody(&rb);
    b.inBullet = b.inWorld = false;
    b.proxy.kind = body.m_kinematic ? PhysicsProxy::Kind::Kinematic : PhysicsProxy::Kind::Dynamic;
    b.proxy.body = &b;
    b.proxy.layer = b.seenLayer = body.GetObject()->Layer();
    b.proxy.collider = nullptr;
    b.proxy.empty = b.solids.empty();
    b.concaveChild = false;
    b.compound.reset();
    b.retiredShapes.clear();
    btCollisionShape* shape = &b.emptyShape;
    const btTransform toBody = BodyPose(body).inverse();
    for (ColliderSlot* s : b.solids) {
      s->localToBody = toBody * ColliderPose(*s->collider, s->collider->LocalCenter());
      b.concaveChild |= s->collider->IsConcave();
    }
    if (b.solids.size() == 1 && !b.concaveChild && b.solids[0]->collider->GetObject() == body.GetObject() &&
        b.solids[0]->collider->LocalCenter() == Vec3(0)) {
      shape = b.solids[0]->built.shape.get();
      b.proxy.collider = b.solids[0]->collider;
    } else if (!b.solids.empty()) {
      b.compound = std::make_unique<FastCompound>(int(b.solids.size()));
      for (ColliderSlot* s : b.solids) {
        s->childIndex = b.compound->getNumChildShapes();
        b.compound->addChildShape(s->localToBody, s->built.shape.get());
      }
      shape = b.compound.get();
    }
    b.compoundBoundsDirty = false;
    rb.setCollisionShape(shape);
    for (auto& g : b.groups) {
      if (g->proxy.kind == b.proxy.kind) continue;
      g->proxy.kind = b.proxy.kind;
      if (g->inWorld) Refilter(&g->object);
    }
    ApplySettings(b);
    const btTransform pose = BodyPose(body);
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    if (b.motion) b.motion->setWorldTransform(pose);
    b.seenVersion = body.GetTransform().Version();
    b.inWorld = true;
    if (body.m_kinematic || !b.solids.empty()) {
      world.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      b.inBullet = true;
    }
  }

  void UpdateMassProps(BodySlot& b) {
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    if (body.m_kinematic) {
      rb.setMassProps(0, btVector3(0, 0, 0));
      return;
    }
    btVector3 inertia(0, 0, 0);
    if (b.proxy.empty)
      inertia.setValue(0.1f * body.m_mass, 0.1f * body.m_mass, 0.1f * body.m_mass);
    else
      rb.getCollisionShape()->calculateLocalInertia(body.m_mass, inertia);
    rb.setMassProps(body.m_mass, inertia);
    rb.updateInertiaTensor();
  }

  void ApplySettings(BodySlot& b) {
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    UpdateMassProps(b);
    if (body.m_kinematic) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      if (!b.motion) b.motion = std::make_unique<btDefaultMotionState>(BodyPose(body));
      rb.setMotionState(b.motion.get());
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      rb.setMotionState(nullptr);
      if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
    rb.setCollisionFlags(flags);
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(body.m_useGravity && !body.m_kinematic ? ToBt(owner->m_gravity) : btVector3(0, 0, 0));
    rb.setLinearFactor(btVector3(body.m_constraints & RigidBody::kFreezePositionX ? 0 : 1,
                                 body.m_constraints & RigidBody::kFreezePositionY ? 0 : 1,
                                 body.m_constraints & RigidBody::kFreezePositionZ ? 0 : 1));
    rb.setAngularFactor(btVector3(body.m_constraints & RigidBody::kFreezeRotationX ? 0 : 1,
                                  body.m_constraints & RigidBody::kFreezeRotationY ? 0 : 1,
                                  body.m_constraints & RigidBody::kFreezeRotationZ ? 0 : 1));
    rb.setDamping(body.m_drag, body.m_angularDrag);
    const PhysicsMaterial material = b.solids.empty() ? PhysicsMaterial{} : b.solids[0]->collider->Material();
    rb.setFriction(material.friction);
    rb.setRestitution(material.bounciness);
    if (body.m_continuous && !b.proxy.empty) {
      btVector3 lo, hi;
      rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 half = (hi - lo) * 0.5f;
      const btScalar radius = std::max<btScalar>(0.001f, std::min({half.x(), half.y(), half.z()}));
      rb.setCcdMotionThreshold(radius);
      rb.setCcdSweptSphereRadius(radius * 0.9f);
    } else {
      rb.setCcdMotionThreshold(0);
      rb.setCcdSweptSphereRadius(0);
    }
    rb.setUserPointer(&b.proxy);
  }

  void Sync() {
    if (!dirty) return;
    dirty = false;
    aabbsFresh = false;
    for (auto& s : colliders)
      if (s->dirty) Attach(*s);
    for (auto& b : bodies) {
      if (b->dirty) RebuildBody(*b);
      PlaceTriggers(*b);
    }
  }

  // Drops the collider's pairs silently: a collider out of play gets no Exit.
  void ForgetTouches(const Collider* c) {
    std::erase_if(touching, [c](const Touch& t) { return t.a == c || t.b == c; });
  }

  void MarkSubtreeColliders(Object* root) {
    std::vector<Collider*> found;
    root->GetComponentsInChildren(found, true);
    for (Collider* c : found) {
      if (ColliderSlot* s = c->m_slot.p) {
        Detach(*s);
        s->dirty = true;
        dirty = true;
      }
    }
  }

  void Refilter(btCollisionObject* o) {
    if (!o->getBroadphaseHandle()) return;
    // Re-adding makes the broadphase ask the filter again about every overlap of the object.
    if (auto* rb = btRigidBody::upcast(o)) {
      world.removeRigidBody(rb);
      world.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    } else {
      world.removeCollisionObject(o);
      world.addCollisionObject(o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
  }

  // ---- per step ----

  // Moved transforms, changed scales and layers go into Bullet.
  void PushTransforms() {
    for (size_t i = 0; i < watches.size(); ++i) {
      Watch& w = watches[i];
      const uint32_t version = w.object->GetTransform().Version();
      const int layer = w.object->Layer();
      if (version == w.version && layer == w.layer) continue;
      ColliderSlot& s = *colliders[i];
      if (s.dirty) continue;
      Collider& c = *s.collider;
      Object* obj = c.GetObject();
      BodySlot* body = s.body && s.body->inWorld && !s.body->dirty ? s.body : nullptr;
      const uint32_t bodyVersion = body ? body->body->GetTransform().Version() : 0;
      // Only the body (or something above it) moved: the collider rides along unchanged in the
      // body's frame. Every change of a transform bumps its own version and all below it once,
      // so equal steps of both versions mean nothing between the body and the collider changed.
      if (body && layer == w.layer && obj->Parent() == s.seenParent && version - w.version == bodyVersion - w.bodyVersion &&
          !BodyScaleChanged(*body)) {
        w.version = version;
        w.bodyVersion = bodyVersion;
        continue;
      }
      aabbsFresh = false;
      w.layer = layer;
      if (version != w.version) {
        w.version = version;
        w.bodyVersion = bodyVersion;
        if (obj->Parent() != s.seenParent) {
          // Reparented: the collider may belong to another body now.
          Detach(s);
          s.dirty = dirty = true;
          continue;
        }
        const Vec3 scale = glm::abs(c.GetTransform().LossyScale());
        const bool scaled = scale != s.scale;
        if (scaled) {
          s.scale = scale;
          Rescale(s, body);
        }
        if (TriggerGroup* g = s.group) {
          const btTransform local = LocalToBody(s, *s.body);
          if (scaled || !NearlyEqual(local, s.localToBody)) {
            s.localToBody = local;
            g->compound.updateChildTransform(s.groupIndex, local, false);
            g->boundsDirty = true;  // placed with its body below
          }
        } else if (s.object) {
          s.object->setWorldTransform(ColliderPose(c, c.LocalCenter()));
          world.updateSingleAabb(s.object.get());
        } else if (BodySlot* b = body) {  // (a body being rebuilt places its solids itself)
          const btTransform local = LocalToBody(s, *b);
          if (scaled || !NearlyEqual(local, s.localToBody)) {
            s.localToBody = local;
            if (b->compound) b->compound->updateChildTransform(s.childIndex, local, false);
            b->compoundBoundsDirty = true;
          }
        }
      }
      if (s.object && layer != s.proxy.layer) {
        s.proxy.layer = layer;
        Refilter(s.object.get());
      } else if (s.group && layer != s.group->layer) {
        Detach(s);  // into the group of its new layer
        s.dirty = dirty = true;
      }
    }
    ++pushPass;
    for (auto& bp : bodies) {
      BodySlot& b = *bp;
      if (b.dirty || !b.inWorld) continue;
      RigidBody& body = *b.body;
      btRigidBody& rb = *b.rb;
      if (b.compoundBoundsDirty) {
        // Moved solids change the body's shape: its box, and a dynamic body's inertia.
        b.compoundBoundsDirty = false;
        if (b.compound) b.compound->RefreshBounds();
        UpdateMassProps(b);
        if (b.inBullet) world.updateSingleAabb(&rb);
      }
      const uint32_t version = body.GetTransform().Version();
      if (version != b.seenVersion || body.m_hasMovePosition || body.m_hasMoveRotation) aabbsFresh = false;
      if (version != b.seenVersion) {
        b.seenVersion = version;
        const btTransform pose = BodyPose(body);
        if (body.m_kinematic) {
          MoveKinematic(b, pose);
        } else if (!NearlyEqual(pose, rb.getWorldTransform())) {
          rb.setWorldTransform(pose);
          rb.setInterpolationWorldTransform(pose);
          rb.activate(true);
          if (b.inBullet) world.updateSingleAabb(&rb);
        }
      }
      if (body.m_hasMovePosition || body.m_hasMoveRotation) {
        btTransform target = body.m_kinematic ? b.motion->m_graphicsWorldTrans : rb.getWorldTransform();
        if (body.m_hasMovePosition) target.setOrigin(ToBt(body.m_movePosition));
        if (body.m_hasMoveRotation) target.setRotation(ToBt(body.m_moveRotation));
        if (body.m_kinematic) {
          MoveKinematic(b, target);
        } else {
          rb.setWorldTransform(target);
          rb.setInterpolationWorldTransform(target);
          rb.activate(true);
        }
      }
      if (body.GetObject()->Layer() != b.seenLayer) {
        b.seenLayer = b.proxy.layer = body.GetObject()->Layer();
        Refilter(&rb);
      }
      b.velocityBeforeStep = body.m_kinematic ? Vec3(0) : FromBt(rb.getLinearVelocity());
      PlaceTriggers(b);
    }
  }

  // Whether the body's world scale changed since the last push pass that asked (asked at most
  // once per pass, so every collider of the body sees the same answer in a pass).
  bool BodyScaleChanged(BodySlot& b) {
    if (b.scalePass != pushPass + 1) {
      b.scalePass = pushPass + 1;
      const Vec3 scale = b.body->GetTransform().LossyScale();
      b.scaleChanged = scale != b.seenScale;
      b.seenScale = scale;
    }
    return b.scaleChanged;
  }

  // One step of a dynamic body outside Bullet's world, as Bullet steps a body that touches
  // nothing: gravity and forces into the velocity after damping, then the same integration.
  static void StepAlone(btRigidBody& rb, btScalar dt) {
    if (!rb.isActive()) return;
    rb.applyGravity();
    rb.applyDamping(dt);
    rb.setLinearVelocity(rb.getLinearVelocity() + rb.getTotalForce() * (rb.getInvMass() * dt));
    rb.setAngularVelocity(rb.getAngularVelocity() + rb.getInvInertiaTensorWorld() * rb.getTotalTorque() * dt);
    btTransform next;
    rb.predictIntegratedTransform(dt, next);
    rb.proceedToTransform(next);
    rb.clearForces();
    rb.updateDeactivation(dt);
    if (rb.wantsSleeping() && rb.getActivationState() != DISABLE_DEACTIVATION) {
      rb.setActivationState(ISLAND_SLEEPING);
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
  }

  void StepBodiesAlone(btScalar dt) {
    for (auto& b : bodies)
      if (b->inWorld && !b->inBullet && !b->body->m_kinematic) StepAlone(*b->rb, dt);
  }

  // A kinematic body is where its target is, for queries as for the step: Bullet derives its
  // velocity for the step from the pose of the last step, which this leaves alone.
  static void MoveKinematic(BodySlot& b, const btTransform& target) {
    b.motion->setWorldTransform(target);
    b.rb->setWorldTransform(target);
  }

  // Triggers on a body sit where the body is for this step (a kinematic one: its target).
  void PlaceTriggers(BodySlot& b) {
    if (b.groups.empty()) return;
    const btTransform& pose = TriggerPose(b);
    const bool moved = !b.triggersPlaced || !(pose == b.triggersPose);
    b.triggersPlaced = true;
    b.triggersPose = pose;
    for (auto& g : b.groups) {
      if (!g->inWorld || (!moved && !g->boundsDirty)) continue;
      if (g->boundsDirty) g->compound.RefreshBounds();
      g->boundsDirty = false;
      g->object.setWorldTransform(pose);
      world.updateSingleAabb(&g->object);
      aabbsFresh = false;
    }
  }

  // Simulated poses go into the Transforms; a kinematic move lands on its Transform.
  void PullTransforms(float dt) {
    for (auto& bp : bodies) {
      BodySlot& b = *bp;
      if (!b.inWorld) continue;
      RigidBody& body = *b.body;
      btRigidBody& rb = *b.rb;
      const bool moved = body.m_hasMovePosition || body.m_hasMoveRotation;
      body.m_hasMovePosition = body.m_hasMoveRotation = false;
      if (body.m_kinematic) {
        if (dt > 0) b.velocityBeforeStep = FromBt(rb.getLinearVelocity());
        if (!moved) continue;
      } else if (!rb.isActive() && !moved) {
        continue;
      }
      const btTransform& t = rb.getWorldTransform();
      Transform& tr = body.GetTransform();
      tr.SetPosition(FromBt(t.getOrigin()));
      tr.SetRotation(FromBt(t.getRotation()));
      b.seenVersion = tr.Version();
    }
  }

  Collider* ResolveCollider(const btCollisionObject* o, int index, const btVector3& point) const {
    const PhysicsProxy* p = ProxyOf(o);
    if (!p) return nullptr;
    if (const TriggerGroup* g = p->group)
      return index >= 0 && size_t(index) < g->members.size() ? g->members[size_t(index)]->collider : nullptr;
    if (p->collider) return p->collider;
    const BodySlot* b = p->body;
    if (!b || b->solids.empty()) return nullptr;
    if (b->solids.size() == 1) return b->solids[0]->collider;
    // A mesh child reports a triangle index, not a child index: take the child nearest the point.
    if (!b->concaveChild && index >= 0 && size_t(index) < b->solids.size()) return b->solids[index]->collider;
    const btTransform& bodyPose = o->getWorldTransform();
    Collider* best = nullptr;
    btScalar bestDist = BT_LARGE_FLOAT;
    for (size_t i = 0; i < b->solids.size(); ++i) {
      btVector3 lo, hi;
      b->compound->getChildShape(int(i))->getAabb(bodyPose * b->compound->getChildTransform(int(i)), lo, hi);
      btVector3 nearest = point;
      nearest.setMax(lo);
      nearest.setMin(hi);
      const btScalar d = (nearest - point).length2();
      if (d < bestDist) {
        bestDist = d;
        best = b->solids[i]->collider;
      }
    }
    return best;
  }

  std::vector<Touch> CollectTouches() {
    std::vector<Touch> found;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const PhysicsProxy* pa = ProxyOf(m->getBody0());
      const PhysicsProxy* pb = ProxyOf(m->getBody1());
      if (!pa || !pb || !PairAllowed(*pa, *pb)) continue;
      const bool trigger = pa->trigger || pb->trigger;
      const btScalar threshold = trigger ? 0 : kSolidTouchSlop;
      int deepest = -1;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btScalar d = m->getContactPoint(k).getDistance();
        if (d <= threshold && (deepest < 0 || d < m->getContactPoint(deepest).getDistance())) deepest = k;
      }
      if (deepest < 0) continue;
      const btManifoldPoint& pt = m->getContactPoint(deepest);
      Collider* ca = ResolveCollider(m->getBody0(), pt.m_index0, pt.getPositionWorldOnA());
      Collider* cb = ResolveCollider(m->getBody1(), pt.m_index1, pt.getPositionWorldOnB());
      if (!ca || !cb || ca == cb) continue;
      Touch t;
      t.trigger = trigger;
      t.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      t.depth = pt.getDistance();
      // Bullet's normal points from body 1 towards body 0.
      Vec3 normal = FromBt(pt.m_normalWorldOnB);
      if (ca->Serial() > cb->Serial()) {
        std::swap(ca, cb);
        normal = -normal;
      }
      t.lo = ca->Serial();
      t.hi = cb->Serial();
      t.a = ca;
      t.b = cb;
      t.normalTowardsA = normal;
      found.push_back(std::move(t));
    }
    std::sort(found.begin(), found.end(), [](const Touch& x, const Touch& y) {
      return x < y || (x.SameKey(y) && x.depth < y.depth);
    });
    // Several manifolds of one pair (compound children against a mesh): keep the deepest.
    found.erase(std::unique(found.begin(), found.end(), [](const Touch& x, const Touch& y) { return x.SameKey(y); }),
                found.end());
    return found;
  }

  std::vector<Event> DiffTouches(const std::vector<Touch>& now) const {
    std::vector<Event> events;
    size_t i = 0, j = 0;
    while (i < touching.size() || j < now.size()) {
      if (j == now.size() || (i < touching.size() && touching[i] < now[j])) {
        events.push_back({EventKind::Exit, touching[i++]});
      } else if (i == touching.size() || now[j] < touching[i]) {
        events.push_back({EventKind::Enter, now[j++]});
      } else {
        events.push_back({EventKind::Stay, now[j++]});
        ++i;
      }
    }
    return events;
  }

  static Vec3 VelocityOf(const Collider& c) {
    const ColliderSlot* s = c.m_slot.p;
    return s && s->body ? s->body->velocityBeforeStep : Vec3(0);
  }

  static bool BothInPlay(const Ref<Collider>& a, const Ref<Collider>& b) {
    const Collider* ca = a.Get();
    const Collider* cb = b.Get();
    return ca && cb && ca->InWorld() && cb->InWorld() && ca->IsActiveAndEnabled() && cb->IsActiveAndEnabled();
  }

  // Sends one event to every component of `own`'s object, and of its body's object when that is
  // another one; stops the moment either collider leaves play.
  int Deliver(EventKind kind, bool trigger, const Ref<Collider>& own, const Ref<Collider>& other, const Vec3& point,
              const Vec3& normal) {
    Collider* self = own.Get();
    Collider* that = other.Get();
    Contact contact;
    contact.other = that->GetObject();
    contact.otherCollider = that;
    contact.otherBody = that->m_slot.p->body ? that->m_slot.p->body->body : nullptr;
    contact.ownCollider = self;
    contact.point = point;
    contact.normal = normal;
    contact.relativeVelocity = VelocityOf(*that) - VelocityOf(*self);
    Ref<Object> targets[2] = {self->GetObject(), nullptr};
    if (const BodySlot* b = self->m_slot.p->body; b && b->body->GetObject() != self->GetObject())
      targets[1] = b->body->GetObject();
    int sent = 0;
    for (const Ref<Object>& target : targets) {
      if (!target) continue;
      // A callback may add or destroy components: go over the ones there now, and skip the dead.
      std::vector<Ref<Component>>& comps = scratchComponents;
      comps.clear();
      for (const auto& c : target->Components()) comps.emplace_back(c.get());
      for (size_t i = 0; i < comps.size(); ++i) {
        const Ref<Component> rc = comps[i];
        if (!BothInPlay(own, other)) return sent;
        Component* c = rc.Get();
        if (!c) continue;
        ++sent;
        switch (kind) {
          case EventKind::Enter: trigger ? c->OnTriggerEnter(contact) : c->OnCollisionEnter(contact); break;
          case EventKind::Stay: trigger ? c->OnTriggerStay(contact) : c->OnCollisionStay(contact); break;
          case EventKind::Exit: trigger ? c->OnTriggerExit(contact) : c->OnCollisionExit(contact); break;
        }
      }
    }
    return sent;
  }

  void Dispatch(const std::vector<Event>& events) {
    callbacks = 0;
    for (const Event& e : events) {
      const Touch& t = e.touch;
      if (!BothInPlay(t.a, t.b)) continue;
      callbacks += Deliver(e.kind, t.trigger, t.a, t.b, t.point, t.normalTowardsA);
      if (!BothInPlay(t.a, t.b)) continue;
      callbacks += Deliver(e.kind, t.trigger, t.b, t.a, t.point, -t.normalTowardsA);
    }
  }

  void PrepareQuery() {
    PushTransforms();
    Sync();
    // Several queries between two steps share one refresh of the moving objects' boxes.
    if (!aabbsFresh) world.updateAabbs();
    aabbsFresh = true;
  }

  // The closest hit along from -> to, as Bullet's rayTest finds it, but testing shapes (and the
  // children of compounds) in the order the ray enters their boxes and stopping once the next box
  // starts beyond the closest hit: a ray down a tower tests the part it hits, not every part
  // below. `child` is set to the compound child under test while it is tested.
  void ClosestRayHit(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                     int& child) {
    using Candidate = RayCandidate;
    std::vector<Candidate>& found = rayCandidates;
    found.clear();
    const btVector3 delta = to - from;
    struct Gather : btBroadphaseRayCallback {
      btCollisionWorld::RayResultCallback* cb;
      btVector3 from, delta;
      std::vector<Candidate>* out;
      bool process(const btBroadphaseProxy* proxy) override {
        if (!cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        btScalar enter;
        if (RayEntersBox(from, delta, proxy->m_aabbMin, proxy->m_aabbMax, enter))
          out->push_back({enter, static_cast<btCollisionObject*>(proxy->m_clientObject), -1});
        return true;
      }
    } gather;
    gather.cb = &cb;
    gather.from = from;
    gather.delta = delta;
    gather.out = &found;
    btVector3 dir = delta.normalized();
    for (int k = 0; k < 3; ++k) {
      gather.m_rayDirectionInverse[k] = dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
      gather.m_signs[k] = gather.m_rayDirectionInverse[k] < 0;
    }
    gather.m_lambda_max = dir.dot(delta);
    broadphase.rayTest(from, to, gather);

    // Compounds are opened up: their children compete with everything else by their own boxes.
    const size_t wholeObjects = found.size();
    for (size_t i = 0; i < wholeObjects; ++i) {
      const btCollisionObject* o = found[i].object;
      if (!o->getCollisionShape()->isCompound()) continue;
      const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      const btTransform& pose = o->getWorldTransform();
      if (const btDbvt* tree = compound->getDynamicAabbTree()) {
        // The tree holds the children's boxes in the compound's frame: walk it with the ray there.
        struct Leaves : btDbvt::ICollide {
          btVector3 from, delta;
          btCollisionObject* object;
          std::vector<Candidate>* out;
          void Process(const btDbvtNode* leaf) override {
            btScalar enter;
            if (RayEntersBox(from, delta, leaf->volume.Mins(), leaf->volume.Maxs(), enter))
              out->push_back({enter, object, leaf->dataAsInt});
          }
        } leaves;
        leaves.from = pose.invXform(from);
        leaves.delta = pose.invXform(to) - leaves.from;
        leaves.object = found[i].object;
        leaves.out = &found;
        if (tree->m_root) btDbvt::rayTest(tree->m_root, leaves.from, leaves.from + leaves.delta, leaves);
      } else {
        for (int c = 0; c < compound->getNumChildShapes(); ++c) {
          btVector3 lo, hi;
          compound->getChildShape(c)->getAabb(pose * compound->getChildTransform(c), lo, hi);
          btScalar enter;
          if (RayEntersBox(from, delta, lo, hi, enter)) found.push_back({enter, found[i].object, c});
        }
      }
      found[i].object = nullptr;
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.enter < b.enter; });

    const btTransform fromT(btQuaternion::getIdentity(), from);
    const btTransform toT(btQuaternion::getIdentity(), to);
    for (const Candidate& c : found) {
      if (!c.object) continue;
      if (c.enter > cb.m_closestHitFraction) break;
      child = c.child;
      if (c.child < 0) {
        btCollisionWorld::rayTestSingle(fromT, toT, c.object, c.object->getCollisionShape(),
                                        c.object->getWorldTransform(), cb);
      } else {
        const auto* compound = static_cast<const btCompoundShape*>(c.object->getCollisionShape());
        btCollisionWorld::rayTestSingle(fromT, toT, c.object, compound->getChildShape(c.child),
                                        c.object->getWorldTransform() * compound->getChildTransform(c.child), cb);
      }
      child = -1;
    }
  }

  void FillHit(const btCollisionObject* o, int index, const btVector3& point, const btVector3& normal,
               float distance, RaycastHit& hit) const {
    hit.collider = ResolveCollider(o, index, point);
    hit.body = hit.collider ? hit.collider->AttachedBody() : nullptr;
    hit.object = hit.collider ? hit.collider->GetObject() : nullptr;
    hit.point = FromBt(point);
    hit.normal = glm::normalize(FromBt(normal));
    hit.distance = distance;
  }
};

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
  m->world.stepSimulation(dt, 0, dt);
  m->StepBodiesAlone(dt);
  m->aabbsFresh = false;
  m->PullTransforms(dt);
  std::vector<Touch> now = m->CollectTouches();
  std::vector<Event> events = m->DiffTouches(now);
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

void PhysicsWorld::AddCollider(Collider* collider) {
  if (collider->m_slot.p) return;
  auto slot = std::make_unique<ColliderSlot>();
  slot->collider = collider;
  slot->index = m->colliders.size();
  collider->m_slot.p = slot.get();
  m->colliders.push_back(std::move(slot));
  m->watches.push_back({collider->GetObject(), 0, 0, 0});
  m->dirty = true;
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
  ColliderSlot* s = collider->m_slot.p;
  if (!s) return;
  m->Detach(*s);
  m->ForgetTouches(collider);
  collider->m_slot.p = nullptr;
  const size_t i = s->index;
  std::swap(m->colliders[i], m->colliders.back());
  std::swap(m->watches[i], m->watches.back());
  m->colliders[i]->index = i;
  m->colliders.pop_back();
  m->watches.pop_back();
}

void PhysicsWorld::ColliderChanged(Collider* collider, bool shapeChanged) {
  ColliderSlot* s = collider->m_slot.p;
  if (!s) return;
  m->Detach(*s);
  if (shapeChanged) s->built = {};
  s->dirty = m->dirty = true;
}

void PhysicsWorld::AddBody(RigidBody* body) {
  if (body->m_slot.p) return;
  auto slot = std::make_unique<BodySlot>();
  slot->body = body;
  slot->index = m->bodies.size();
  btRigidBody::btRigidBodyConstructionInfo info(body->m_mass, nullptr, &slot->emptyShape);
  slot->rb = std::make_unique<btRigidBody>(info);
  slot->rb->setUserPointer(&slot->proxy);
  slot->proxy.body = slot.get();
  slot->proxy.empty = true;
  slot->proxy.kind = body->m_kinematic ? PhysicsProxy::Kind::Kinematic : PhysicsProxy::Kind::Dynamic;
  slot->rb->setLinearVelocity(ToBt(body->m_velocity));
  slot->rb->setAngularVelocity(ToBt(body->m_angularVelocity));
  body->m_slot.p = slot.get();
  m->bodies.push_back(std::move(slot));
  ++m->bodyObjects[body->GetObject()];
  // Colliders below it (down to the next body) now move with it.
  m->MarkSubtreeColliders(body->GetObject());
  m->dirty = true;
}

void PhysicsWorld::RemoveBody(RigidBody* body) {
  BodySlot* b = body->m_slot.p;
  if (!b) return;
  body->m_velocity = FromBt(b->rb->getLinearVelocity());
  body->m_angularVelocity = FromBt(b->rb->getAngularVelocity());
  if (b->inBullet) m->world.removeRigidBody(b->rb.get());
  b->inBullet = b->inWorld = false;
  // Its colliders stay in play, now static or under another body.
  for (ColliderSlot* s : b->solids) {
    s->body = nullptr;
    s->dirty = true;
  }
  for (ColliderSlot* s : b->triggers) {
    s->group = nullptr;
    s->groupIndex = -1;
    s->body = nullptr;
    s->dirty = true;
  }
  for (auto& g : b->groups)
    if (g->inWorld) m->world.removeCollisionObject(&g->object);
  b->groups.clear();
  m->dirty = true;
  body->m_slot.p = nullptr;
  if (auto it = m->bodyObjects.find(body->GetObject()); it != m->bodyObjects.end() && --it->second == 0)
    m->bodyObjects.erase(it);
  const size_t i = b->index;
  std::swap(m->bodies[i], m->bodies.back());
  m->bodies[i]->index = i;
  m->bodies.pop_back();
}

void PhysicsWorld::BodyChanged(RigidBody* body) {
  if (BodySlot* b = body->m_slot.p) {
    if (b->dirty || !b->inWorld) return;  // the rebuild applies the settings
    const bool kindChanged = (b->proxy.kind == PhysicsProxy::Kind::Kinematic) != body->m_kinematic;
    if (kindChanged) {
      // Bullet sorts bodies into static, kinematic and dynamic when they are added.
      b->dirty = m->dirty = true;
      return;
    }
    m->ApplySettings(*b);
    if (!body->m_kinematic) b->rb->activate(true);
  }
}

void PhysicsWorld::RefilterAll() {
  for (auto& s : m->colliders)
    if (s->object) m->Refilter(s->object.get());
  for (auto& b : m->bodies) {
    if (b->inBullet) m->Refilter(b->rb.get());
    for (auto& g : b->groups)
      if (g->inWorld) m->Refilter(&g->object);
  }
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit, bool hitTriggers) {
  if (glm::length(direction) < 1e-6f || maxDistance <= 0) return false;
  m->PrepareQuery();
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + glm::normalize(direction) * maxDistance);
  struct Callback : btCollisionWorld::RayResultCallback {
    LayerMask mask;
    bool triggers;
    int index = -1;
    int child = -1;  // the compound child under test, -1 for a whole object
    btVector3 normal;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const PhysicsProxy* px = ProxyOf(static_cast<btCollisionObject*>(p->m_clientObject));
      return px && !px->empty && (triggers || !px->trigger) && InMask(mask, px->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      index = child >= 0 ? child : (r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb;
  cb.mask = mask;
  cb.triggers = hitTriggers;
  m->ClosestRayHit(from, to, cb, cb.child);
  if (!cb.hasHit()) return false;
  m->FillHit(cb.m_collisionObject, cb.index, from.lerp(to, cb.m_closestHitFraction), cb.normal,
             cb.m_closestHitFraction * maxDistance, hit);
  return hit.collider != nullptr;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                              LayerMask mask, RaycastHit& hit) {
  if (glm::length(direction) < 1e-6f || radius <= 0) return false;
  m->PrepareQuery();
  btSphereShape sphere(radius);
  const btTransform from = ToBt(origin, Quat(1, 0, 0, 0));
  const btTransform to = ToBt(origin + glm::normalize(direction) * std::max(maxDistance, 0.0f), Quat(1, 0, 0, 0));
  struct Callback : btCollisionWorld::ConvexResultCallback {
    LayerMask mask;
    const btCollisionObject* object = nullptr;
    int index = -1;
    btVector3 point, normal;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const PhysicsProxy* px = ProxyOf(static_cast<btCollisionObject*>(p->m_clientObject));
      return px && !px->empty && !px->trigger && InMask(mask, px->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      m_closestHitFraction = r.m_hitFraction;
      object = r.m_hitCollisionObject;
      index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      point = r.m_hitPointLocal;
      normal = normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb;
  cb.mask = mask;
  m->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.object) return false;
  m->FillHit(cb.object, cb.index, cb.point, cb.normal, cb.m_closestHitFraction * maxDistance, hit);
  return hit.collider != nullptr;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  std::vector<Collider*> out;
  if (radius <= 0) return out;
  m->PrepareQuery();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(ToBt(center, Quat(1, 0, 0, 0)));
  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* impl;
    const btCollisionObject* probe;
    LayerMask mask;
    std::vector<Collider*>* out;
    bool needsCollision(btBroadphaseProxy* p) const override {
      const PhysicsProxy* px = ProxyOf(static_cast<btCollisionObject*>(p->m_clientObject));
      return px && !px->empty && InMask(mask, px->layer);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > 0) return 0;
      const bool firstIsProbe = w0->getCollisionObject() == probe;
      const btCollisionObject* o = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
      const int index = firstIsProbe ? index1 : index0;
      const btVector3 point = firstIsProbe ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
      if (Collider* c = impl->ResolveCollider(o, index, point))
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
      return 0;
    }
  } cb;
  cb.impl = m.get();
  cb.probe = &probe;
  cb.mask = mask;
  cb.out = &out;
  m->world.contactTest(&probe, cb);
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->Serial() < b->Serial(); });
  return out;
}

}  // namespace eng

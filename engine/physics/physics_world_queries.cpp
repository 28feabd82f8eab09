/*
 * Answers ray casts, sphere sweeps and sphere overlaps against the physics world. Each public
 * query calls PrepareQuery first, so pending transform changes reach Bullet, and a local callback
 * then filters objects by their PhysicsProxy and layer mask. Raycast gathers object boxes from the
 * broadphase, splits compounds into children, sorts by entry fraction and runs exact tests until
 * no later box can win. Its candidate list is a member of Impl shared by these steps, so one ray
 * must finish before another starts. ResolveCollider maps what Bullet reports back to a Collider.
 */
#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace eng {

namespace {

// An out-of-range layer counts as the default layer, which keeps bad values out of the shift. With
// mask 5 (binary 101), layer 2 gives 5 >> 2 = 1, a match; layer 1 gives 2, whose low bit is 0.
bool InMask(LayerMask mask, int layer) {
  if (layer < 0 || layer >= Physics::kMaxLayers) layer = Physics::kDefaultLayer;
  return (mask >> layer) & 1u;
}

// Slab test of the segment from .. from + delta against a box: the fraction where it enters
// (0 when it starts inside).
bool RayEntersBox(const btVector3& from, const btVector3& delta, const btVector3& lo, const btVector3& hi,
                  btScalar& enter) {
  // t0..t1 is the part of the segment inside every slab so far. Starting at 0..1 rejects boxes
  // behind the start or past the end. If x leaves 0.2..0.4 and y then gives 0.5..0.9, t0 = 0.5
  // exceeds t1 = 0.4, a miss.
  btScalar t0 = 0, t1 = 1;
  for (int k = 0; k < 3; ++k) {
    // A segment parallel to this slab would divide by zero. It is either between the two planes
    // all along, which leaves the interval as it is, or never.
    if (delta[k] == 0) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    const btScalar inv = 1 / delta[k];
    btScalar a = (lo[k] - from[k]) * inv, b = (hi[k] - from[k]) * inv;
    // With a negative delta the segment meets the hi plane first, so the two fractions come out
    // reversed.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  enter = t0;
  return true;
}

}  // namespace

// Must run before a query reads the Bullet world. PushTransforms goes before Sync because it can
// still detach colliders and set the dirty flag.
void PhysicsWorld::Impl::PrepareQuery() {
  PushTransforms();
  Sync();
  // Several queries between two steps share one refresh of the moving objects' boxes.
  if (!aabbsFresh) world.updateAabbs();
  // Stays true until a push function moves a collider, body or trigger group and clears it.
  aabbsFresh = true;
}

// The reference child must be the field that cb itself reads, since it tells the callback which
// compound child is being tested.
void PhysicsWorld::Impl::ClosestRayHit(const btVector3& from, const btVector3& to,
                                       btCollisionWorld::RayResultCallback& cb, int& child) {
  rayCandidates.clear();
  GatherRayCandidates(from, to, cb);
  // Compounds are opened up: their children compete with everything else by their own boxes.
  const size_t wholeObjects = rayCandidates.size();
  // AddChildCandidates appends to this same vector, so the count is taken beforehand and entries
  // are reached by index: a push_back may move the storage.
  for (size_t i = 0; i < wholeObjects; ++i) {
    if (!rayCandidates[i].object->getCollisionShape()->isCompound()) continue;
    AddChildCandidates(rayCandidates[i].object, from, to, rayCandidates);
    // The compound's own entry is blanked, not erased, so the indexes of this loop stay valid.
    // TestRayCandidates skips it.
    rayCandidates[i].object = nullptr;
  }
  std::sort(rayCandidates.begin(), rayCandidates.end(),
            [](const RayCandidate& a, const RayCandidate& b) { return a.enter < b.enter; });
  TestRayCandidates(from, to, cb, child);
}

void PhysicsWorld::Impl::GatherRayCandidates(const btVector3& from, const btVector3& to,
                                             btCollisionWorld::RayResultCallback& cb) {
  // The broadphase only names the objects near the ray. The entry fraction that the sort needs is
  // worked out here from each proxy's box.
  struct Gather : btBroadphaseRayCallback {
    btCollisionWorld::RayResultCallback* cb;
    btVector3 from, delta;
    std::vector<RayCandidate>* out;
    bool process(const btBroadphaseProxy* proxy) override {
      if (!cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
      btScalar enter;
      if (RayEntersBox(from, delta, proxy->m_aabbMin, proxy->m_aabbMax, enter))
        out->push_back({enter, static_cast<btCollisionObject*>(proxy->m_clientObject), -1});
      return true;
    }
  } gather;
  const btVector3 delta = to - from;
  gather.cb = &cb;
  gather.from = from;
  gather.delta = delta;
  gather.out = &rayCandidates;
  // The ray test works with a unit direction and a length, so from and to must differ. A delta of
  // (0, 0, 10) gives dir (0, 0, 1) and m_lambda_max 10.
  btVector3 dir = delta.normalized();
  for (int k = 0; k < 3; ++k) {
    // A very large number stands in for the inverse of a zero component.
    gather.m_rayDirectionInverse[k] = dir[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
    gather.m_signs[k] = gather.m_rayDirectionInverse[k] < 0;
  }
  gather.m_lambda_max = dir.dot(delta);
  broadphase.rayTest(from, to, gather);
}

// Adds one candidate for each child whose box the segment enters. The fractions can be compared
// with those of whole objects, because moving the segment into the compound's frame does not
// change how far along it a point lies.
void PhysicsWorld::Impl::AddChildCandidates(btCollisionObject* o, const btVector3& from, const btVector3& to,
                                            std::vector<RayCandidate>& out) {
  const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
  const btTransform& pose = o->getWorldTransform();
  if (const btDbvt* tree = compound->getDynamicAabbTree()) {
    // The tree holds the children's boxes in the compound's frame: walk it with the ray there.
    struct Leaves : btDbvt::ICollide {
      btVector3 from, delta;
      btCollisionObject* object;
      std::vector<RayCandidate>* out;
      void Process(const btDbvtNode* leaf) override {
        btScalar enter;
        // The leaves of a compound's tree carry the child index as their integer data.
        if (RayEntersBox(from, delta, leaf->volume.Mins(), leaf->volume.Maxs(), enter))
          out->push_back({enter, object, leaf->dataAsInt});
      }
    } leaves;
    leaves.from = pose.invXform(from);
    leaves.delta = pose.invXform(to) - leaves.from;
    leaves.object = o;
    leaves.out = &out;
    // A compound without children has no root node and adds nothing.
    if (tree->m_root) btDbvt::rayTest(tree->m_root, leaves.from, leaves.from + leaves.delta, leaves);
    return;
  }
  const btVector3 delta = to - from;
  // Without a tree each child's box is computed in world space, so the untransformed segment is
  // used.
  for (int c = 0; c < compound->getNumChildShapes(); ++c) {
    btVector3 lo, hi;
    compound->getChildShape(c)->getAabb(pose * compound->getChildTransform(c), lo, hi);
    btScalar enter;
    if (RayEntersBox(from, delta, lo, hi, enter)) out.push_back({enter, o, c});
  }
}

void PhysicsWorld::Impl::TestRayCandidates(const btVector3& from, const btVector3& to,
                                           btCollisionWorld::RayResultCallback& cb, int& child) const {
  const btTransform fromT(btQuaternion::getIdentity(), from);
  const btTransform toT(btQuaternion::getIdentity(), to);
  for (const RayCandidate& c : rayCandidates) {
    if (!c.object) continue;
    // The list is sorted, so once a box starts beyond the closest hit, so do all that follow. With
    // a hit at 0.3, a box entered at 0.35 ends the loop, while one entered at exactly 0.3 is still
    // tested.
    if (c.enter > cb.m_closestHitFraction) break;
    // Set before the test because addSingleResult reads it during the call.
    child = c.child;
    if (c.child < 0) {
      btCollisionWorld::rayTestSingle(fromT, toT, c.object, c.object->getCollisionShape(),
                                      c.object->getWorldTransform(), cb);
    } else {
      const auto* compound = static_cast<const btCompoundShape*>(c.object->getCollisionShape());
      // Bullet is given the child's shape directly and so cannot report which child it was; the
      // callback takes that from child.
      btCollisionWorld::rayTestSingle(fromT, toT, c.object, compound->getChildShape(c.child),
                                      c.object->getWorldTransform() * compound->getChildTransform(c.child), cb);
    }
    child = -1;
  }
}

// When no collider resolves, body and object become null too, and the callers report no hit
// although hit has been written.
void PhysicsWorld::Impl::FillHit(const btCollisionObject* o, int index, const btVector3& point, const btVector3& normal,
                                 float distance, RaycastHit& hit) const {
  hit.collider = ResolveCollider(o, index, point);
  hit.body = hit.collider ? hit.collider->AttachedBody() : nullptr;
  hit.object = hit.collider ? hit.collider->GetObject() : nullptr;
  hit.point = FromBt(point);
  hit.normal = glm::normalize(FromBt(normal));
  hit.distance = distance;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           RaycastHit& hit, bool hitTriggers) {
  // A direction this short cannot be normalized reliably. hit is left untouched.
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
    // Bullet reports only hits closer than m_closestHitFraction, so each call may overwrite the
    // last and the nearest one remains.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      // A compound child's index takes precedence over a triangle index; -1 means Bullet gave
      // neither.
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
  // The fraction is relative to the whole segment: 0.25 with a maxDistance of 40 is a distance of
  // 10.
  m->FillHit(cb.m_collisionObject, cb.index, from.lerp(to, cb.m_closestHitFraction), cb.normal,
             cb.m_closestHitFraction * maxDistance, hit);
  return hit.collider != nullptr;
}

// Unlike Raycast, this skips triggers in every case and leaves the sweep and its ordering to
// Bullet.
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
      // Despite its name, Bullet gives this point in world space, so only the normal may need
      // rotating.
      point = r.m_hitPointLocal;
      normal = normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb;
  cb.mask = mask;
  m->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.object) return false;
  // The distance is how far the sphere's centre travels before contact, not the distance from
  // origin to the contact point.
  m->FillHit(cb.object, cb.index, cb.point, cb.normal, cb.m_closestHitFraction * maxDistance, hit);
  return hit.collider != nullptr;
}

// Returns each touching collider once, triggers included, ordered by Serial. A radius of zero or
// less gives an empty list.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask) {
  std::vector<Collider*> out;
  if (radius <= 0) return out;
  m->PrepareQuery();
  btSphereShape sphere(radius);
  // The probe is never added to the world; contactTest needs only its shape and pose.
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
      // A positive distance is a gap: Bullet also reports pairs that are merely near. 0.01 is
      // ignored, while 0 and -0.02 count as touching.
      if (cp.getDistance() > 0) return 0;
      // The probe can arrive on either side of the pair, so the index and the point are taken from
      // the other side.
      const bool firstIsProbe = w0->getCollisionObject() == probe;
      const btCollisionObject* o = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
      const int index = firstIsProbe ? index1 : index0;
      const btVector3 point = firstIsProbe ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
      // One collider can produce several contact points, hence the search before adding it.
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

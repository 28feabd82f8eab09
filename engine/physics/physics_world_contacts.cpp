/*
 * Turns the contacts Bullet found in a step into Enter, Stay and Exit callbacks. CollectTouches
 * reduces the manifolds to one sorted entry per collider pair, DiffTouches merges that list with
 * the previous one, and Dispatch sends each event to both sides. The merge depends on both lists
 * being sorted by the same key. Callbacks may change the scene, so play state is checked again
 * before each one.
 */
#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace eng {

namespace {

// Solid contacts count as touching a little before Bullet's zero: a resting body hovers around
// it, and must not flicker between Exit and Enter. Triggers need a real overlap.
constexpr btScalar kSolidTouchSlop = 0.01f;

}  // namespace

// Finds which collider of a Bullet object was hit. Trigger groups and convex compounds map the
// child index straight to a member. Null means no collider could be named, and CollectTouches
// drops the contact.
Collider* PhysicsWorld::Impl::ResolveCollider(const btCollisionObject* o, int index, const btVector3& point) const {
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
    // Clamping the point into the child's box gives the nearest spot; a point inside has distance
    // 0. For a box from 0 to 1 and a point at 3 on one axis, the squared distance is 4. On a tie
    // the lower index wins.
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

void PhysicsWorld::Impl::ForgetTouches(const Collider* c) {
  // Erasing keeps the remaining pairs in order, which DiffTouches needs.
  std::erase_if(touching, [c](const Touch& t) { return t.a == c || t.b == c; });
}

std::vector<PhysicsWorld::Impl::Touch> PhysicsWorld::Impl::CollectTouches() {
  std::vector<Touch> found;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    const PhysicsProxy* pa = ProxyOf(m->getBody0());
    const PhysicsProxy* pb = ProxyOf(m->getBody1());
    if (!pa || !pb || !PairAllowed(*pa, *pb)) continue;
    const bool trigger = pa->trigger || pb->trigger;
    // Negative distances are overlaps. A gap of 0.005 counts as touching for two solids but not
    // for a trigger; 0.02 counts for neither.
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
    // Ordering by serial gives a pair the same key whichever way round Bullet lists it. The normal
    // flips with the swap so that it still points towards a.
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
  // Within one key the smallest distance sorts first, -0.03 before -0.01, so unique keeps the
  // deepest contact.
  std::sort(found.begin(), found.end(),
            [](const Touch& x, const Touch& y) { return x < y || (x.SameKey(y) && x.depth < y.depth); });
  // Several manifolds of one pair (compound children against a mesh): keep the deepest.
  found.erase(std::unique(found.begin(), found.end(), [](const Touch& x, const Touch& y) { return x.SameKey(y); }),
              found.end());
  return found;
}

// Walks both sorted lists in step. Pairs 1-2, 1-3 before and 1-3, 2-4 now give Exit 1-2, Stay 1-3,
// Enter 2-4. An Exit carries the old touch, as there is no new contact to describe. The trigger
// flag is part of the key, so a pair that changes it gets an Exit and an Enter.
std::vector<PhysicsWorld::Impl::Event> PhysicsWorld::Impl::DiffTouches(const std::vector<Touch>& now) const {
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

// By dispatch time the solver has already changed the velocities, so the one from before the step
// is used. A collider without a body counts as still.
Vec3 PhysicsWorld::Impl::VelocityOf(const Collider& c) {
  const ColliderSlot* s = c.m_slot.p;
  return s && s->body ? s->body->velocityBeforeStep : Vec3(0);
}

bool PhysicsWorld::Impl::BothInPlay(const Ref<Collider>& a, const Ref<Collider>& b) {
  const Collider* ca = a.Get();
  const Collider* cb = b.Get();
  return ca && cb && ca->InWorld() && cb->InWorld() && ca->IsActiveAndEnabled() && cb->IsActiveAndEnabled();
}

// Both colliders must be in play on entry, as they are used unchecked to fill the contact. Returns
// how many components were called, whether or not they handle the event.
int PhysicsWorld::Impl::Deliver(EventKind kind, bool trigger, const Ref<Collider>& own, const Ref<Collider>& other,
                                const Vec3& point, const Vec3& normal) {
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
  // Held as Ref because a callback on the first object may destroy the second.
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
      // Asked before each component, since the previous callback may have disabled or destroyed
      // either collider.
      if (!BothInPlay(own, other)) return sent;
      Component* c = rc.Get();
      if (!c) continue;
      ++sent;
      switch (kind) {
        case EventKind::Enter:
          trigger ? c->OnTriggerEnter(contact) : c->OnCollisionEnter(contact);
          break;
        case EventKind::Stay:
          trigger ? c->OnTriggerStay(contact) : c->OnCollisionStay(contact);
          break;
        case EventKind::Exit:
          trigger ? c->OnTriggerExit(contact) : c->OnCollisionExit(contact);
          break;
      }
    }
  }
  return sent;
}

// Works on its own event list, so a callback that removes a collider can change `touching` without
// upsetting this loop.
void PhysicsWorld::Impl::Dispatch(const std::vector<Event>& events) {
  callbacks = 0;
  for (const Event& e : events) {
    const Touch& t = e.touch;
    if (!BothInPlay(t.a, t.b)) continue;
    callbacks += Deliver(e.kind, t.trigger, t.a, t.b, t.point, t.normalTowardsA);
    // The first side's callbacks may have ended the pair; then the other side hears nothing.
    if (!BothInPlay(t.a, t.b)) continue;
    callbacks += Deliver(e.kind, t.trigger, t.b, t.a, t.point, -t.normalTowardsA);
  }
}

}  // namespace eng

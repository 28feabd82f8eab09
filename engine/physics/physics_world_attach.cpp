/*
 * Moves colliders and bodies into and out of the Bullet world. Joining, leaving and changing
 * mostly set dirty flags and take the old state out at once; Sync later does the costly part,
 * attaching the dirty colliders first and then rebuilding the dirty bodies from the solids those
 * left in them. A collider ends up as a solid in its body's shape, as a member of a body's trigger
 * group, or as a static object of its own. Slots, groups and Bullet point at each other with raw
 * pointers, so things leave the world before their memory goes.
 */
#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace eng {

// Climbs from the collider's own object towards the root, so the nearest body in play wins. Null
// means that no body carries the collider and it will stand alone.
BodySlot* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  for (const Object* o = c.GetObject(); o; o = o->Parent()) {
    // Most ancestors (a part's ring, the tower's root) carry no body: no cast over their components.
    if (!bodyObjects.contains(o)) continue;
    for (const auto& comp : o->Components()) {
      auto* rb = dynamic_cast<RigidBody*>(comp.get());
      // An object in the map may also hold a RigidBody that was not added; that one has no slot
      // and is passed over.
      if (rb && rb->m_slot.p) return rb->m_slot.p;
    }
  }
  return nullptr;
}

// A shared shape comes back made for this scale and must not be scaled again. Only a shape built
// here for one collider gets ApplyScale.
BuiltShape PhysicsWorld::Impl::ShapeAt(const Collider& c, const Vec3& scale) {
  BuiltShape b = c.SharedShape(scale);
  if (b.shape) return b;
  b = c.BuildShape();
  c.ApplyScale(*b.shape, scale);
  return b;
}

// Keeps an existing shape, so detaching and attaching again costs no rebuild. Mirrored transforms
// use the size alone: a scale of (-2, 1, 1) becomes (2, 1, 1).
void PhysicsWorld::Impl::EnsureShape(ColliderSlot& s) {
  if (s.built.shape) return;
  s.scale = glm::abs(s.collider->GetTransform().LossyScale());
  s.built = ShapeAt(*s.collider, s.scale);
}

void PhysicsWorld::Impl::Rescale(ColliderSlot& s, BodySlot* body) {
  Collider& c = *s.collider;
  if (!s.built.perScale) {
    c.ApplyScale(*s.built.shape, s.scale);
    return;
  }
  // The old shape stays owned by s.built until the last line, so Bullet never holds a freed one
  // while the pointers are swapped.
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
    // The body was not passed in, so Bullet's body may still point at the old shape. It is kept
    // alive here until RebuildBody clears the list.
    s.body->retiredShapes.push_back(s.built.shape);
  }
  s.built = std::move(next);
}

// Undoes whichever form Attach gave the collider. The built shape stays and the dirty flag is left
// alone, so a caller that wants the collider back must set it.
void PhysicsWorld::Impl::Detach(ColliderSlot& s) {
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.group) LeaveGroup(s);
  if (BodySlot* b = s.body) {
    s.body = nullptr;
    // Only a solid is part of the body's shape, so only then is the body suspended. Losing a
    // trigger leaves the body in the world.
    if (std::erase(b->solids, &s)) SuspendBody(*b);
    std::erase(b->triggers, &s);
  }
}

void PhysicsWorld::Impl::SuspendBody(BodySlot& b) {
  if (b.inBullet) world.removeRigidBody(b.rb.get());
  b.inBullet = b.inWorld = false;
  // Bullet's body must let go of the old shape first: the compound is freed on the next line, and
  // a caller may free the solid's own shape right after.
  b.rb->setCollisionShape(&b.emptyShape);
  b.compound.reset();
  b.dirty = dirty = true;
}

// One group per layer, because PairAllowed sees a single layer for a whole Bullet object. Groups
// that run empty stay in the list and are found again here. They are held by pointer, so the
// addresses in proxies and slots survive growth of the vector.
TriggerGroup& PhysicsWorld::Impl::GroupFor(BodySlot& b, int layer) {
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
  // Moved by its body and not by the solver; without contact response it reports overlaps and
  // pushes nothing.
  g->object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  g->object.forceActivationState(DISABLE_DEACTIVATION);
  b.groups.push_back(std::move(g));
  return *b.groups.back();
}

// The member and the compound child are appended together, so groupIndex names both, and
// ResolveCollider relies on that. s.localToBody and the built shape must be set before the call.
void PhysicsWorld::Impl::JoinGroup(BodySlot& b, ColliderSlot& s, int layer) {
  TriggerGroup& g = GroupFor(b, layer);
  s.group = &g;
  s.groupIndex = int(g.members.size());
  g.members.push_back(&s);
  g.compound.addChildShape(s.localToBody, s.built.shape.get());
  g.boundsDirty = true;
  b.triggersPlaced = false;
  if (!g.inWorld) {
    // The pose goes in before the object does, as Bullet computes the broadphase box from it on
    // adding.
    g.object.setWorldTransform(TriggerPose(b));
    world.addCollisionObject(&g.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    g.inWorld = true;
  }
}

void PhysicsWorld::Impl::LeaveGroup(ColliderSlot& s) {
  TriggerGroup& g = *s.group;
  const int i = s.groupIndex;
  // The compound moves its last child into the gap; the members follow it.
  g.compound.removeChildShapeByIndex(i);
  // Leaving at index 1 of A, B, C, D moves D to index 1 in both lists, leaving A, D, C.
  g.members[size_t(i)] = g.members.back();
  g.members[size_t(i)]->groupIndex = i;
  g.members.pop_back();
  s.group = nullptr;
  // Must follow the move above: when s is itself the last member, that step has just written its
  // old index back.
  s.groupIndex = -1;
  g.boundsDirty = true;
  if (g.members.empty() && g.inWorld) {
    world.removeCollisionObject(&g.object);
    g.inWorld = false;
  }
}

const btTransform& PhysicsWorld::Impl::TriggerPose(const BodySlot& b) {
  return b.body->m_kinematic && b.motion ? b.motion->m_graphicsWorldTrans : b.rb->getWorldTransform();
}

// Expects a slot that is new or detached. Ends in one of three ways: a solid of a body, a trigger
// in a body's group, or a Bullet object of its own.
void PhysicsWorld::Impl::Attach(ColliderSlot& s) {
  s.dirty = false;
  EnsureShape(s);
  Collider& c = *s.collider;
  Object* obj = c.GetObject();
  s.seenParent = obj->Parent();
  BodySlot* body = FindBody(c);
  s.body = body;
  // Records the versions this attachment is based on, so that later polling reacts only to changes
  // made after it.
  watches[s.index] = {obj, c.GetTransform().Version(), obj->Layer(), body ? body->body->GetTransform().Version() : 0};
  if (body && !c.IsTrigger()) {
    // Sorted by serial, so the order of compound children and the material taken from solids[0] do
    // not depend on which collider attached first.
    body->solids.insert(std::upper_bound(body->solids.begin(), body->solids.end(), &s,
                                         [](const ColliderSlot* x, const ColliderSlot* y) {
                                           return x->collider->Serial() < y->collider->Serial();
                                         }),
                        &s);
    // Nothing reaches Bullet yet. Sync goes over the bodies after the colliders, so ten solids
    // joining one body cost a single rebuild.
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
  // Triggers without a body are Static too: PairAllowed drops them against other static colliders
  // but lets them meet kinematic and dynamic bodies.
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
  // LayerFilter does not read Bullet's group and mask, so the same wide values serve for all
  // objects; layers are judged in PairAllowed.
  world.addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// The body's scale is not in its pose; it already shows in the collider's world centre. With no
// rotation, a body at (10, 0, 0) and a centre at (10, 2, 0) give (0, 2, 0).
btTransform PhysicsWorld::Impl::LocalToBody(const ColliderSlot& s, const BodySlot& b) const {
  return BodyPose(*b.body).inverse() * ColliderPose(*s.collider, s.collider->LocalCenter());
}

// Takes the body out, makes its shape from the current solids and puts it back at its Transform's
// pose. The solids must be attached already, as their built shapes are used as they are.
void PhysicsWorld::Impl::RebuildBody(BodySlot& b) {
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
  // A lone convex solid centred on the body's own object needs no offset, so its shape serves
  // directly and saves a compound. With proxy.collider set, ResolveCollider can answer without a
  // search.
  if (b.solids.size() == 1 && !b.concaveChild && b.solids[0]->collider->GetObject() == body.GetObject() &&
      b.solids[0]->collider->LocalCenter() == Vec3(0)) {
    shape = b.solids[0]->built.shape.get();
    b.proxy.collider = b.solids[0]->collider;
  } else if (!b.solids.empty()) {
    b.compound = std::make_unique<FastCompound>(int(b.solids.size()));
    for (ColliderSlot* s : b.solids) {
      // Children go in the order of b.solids, so child i is solids[i]; ResolveCollider maps hits
      // back that way.
      s->childIndex = b.compound->getNumChildShapes();
      b.compound->addChildShape(s->localToBody, s->built.shape.get());
    }
    shape = b.compound.get();
  }
  b.compoundBoundsDirty = false;
  rb.setCollisionShape(shape);
  for (auto& g : b.groups) {
    // PairAllowed looks at the kind, so a group already in the world has to be filtered again when
    // its body turns kinematic or dynamic.
    if (g->proxy.kind == b.proxy.kind) continue;
    g->proxy.kind = b.proxy.kind;
    if (g->inWorld) Refilter(&g->object);
  }
  // Needs the new shape for inertia and sweep radius, and must come before addRigidBody, which
  // sorts the body by its flags.
  ApplySettings(b);
  const btTransform pose = BodyPose(body);
  rb.setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between these poses; setting them
  // equal keeps a rebuild from looking like a move.
  rb.setInterpolationWorldTransform(pose);
  if (b.motion) b.motion->setWorldTransform(pose);
  b.seenVersion = body.GetTransform().Version();
  b.inWorld = true;
  // A dynamic body without solids counts as in play but stays out of Bullet's world;
  // StepBodiesAlone is there for such bodies.
  if (body.m_kinematic || !b.solids.empty()) {
    world.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inBullet = true;
  }
}

void PhysicsWorld::Impl::UpdateMassProps(BodySlot& b) {
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  if (body.m_kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    return;
  }
  btVector3 inertia(0, 0, 0);
  // An empty shape gives no usable inertia, and Bullet takes zero as unable to turn. A mass of 2
  // gets 0.2 on each axis.
  if (b.proxy.empty)
    inertia.setValue(0.1f * body.m_mass, 0.1f * body.m_mass, 0.1f * body.m_mass);
  else
    rb.getCollisionShape()->calculateLocalInertia(body.m_mass, inertia);
  rb.setMassProps(body.m_mass, inertia);
  rb.updateInertiaTensor();
}

// Copies the component's settings into Bullet's body. A body in the world may be passed only if
// its kind is unchanged, since Bullet sorts bodies on adding.
void PhysicsWorld::Impl::ApplySettings(BodySlot& b) {
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  // Read before UpdateMassProps on purpose: a mass of zero makes Bullet set the static flag, and
  // writing these flags back below removes it from kinematic bodies.
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  UpdateMassProps(b);
  if (body.m_kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!b.motion) b.motion = std::make_unique<btDefaultMotionState>(BodyPose(body));
    rb.setMotionState(b.motion.get());
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setMotionState(nullptr);
    // Undoes the kinematic setting only; a dynamic body that sleeps is not woken here. The force
    // variant is needed because Bullet's plain setter will not leave DISABLE_DEACTIVATION.
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  rb.setCollisionFlags(flags);
  // Without this flag, addRigidBody would overwrite the gravity set on the next line with the
  // world's own.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setGravity(body.m_useGravity && !body.m_kinematic ? ToBt(owner->m_gravity) : btVector3(0, 0, 0));
  rb.setLinearFactor(btVector3(body.m_constraints & RigidBody::kFreezePositionX ? 0 : 1,
                               body.m_constraints & RigidBody::kFreezePositionY ? 0 : 1,
                               body.m_constraints & RigidBody::kFreezePositionZ ? 0 : 1));
  rb.setAngularFactor(btVector3(body.m_constraints & RigidBody::kFreezeRotationX ? 0 : 1,
                                body.m_constraints & RigidBody::kFreezeRotationY ? 0 : 1,
                                body.m_constraints & RigidBody::kFreezeRotationZ ? 0 : 1));
  rb.setDamping(body.m_drag, body.m_angularDrag);
  // A Bullet body has one friction and one bounciness, so the solid with the lowest serial decides
  // for all.
  const PhysicsMaterial material = b.solids.empty() ? PhysicsMaterial{} : b.solids[0]->collider->Material();
  rb.setFriction(material.friction);
  rb.setRestitution(material.bounciness);
  if (body.m_continuous && !b.proxy.empty) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    // Half of the thinnest side: bounds of 2 x 1 x 0.5 give 0.25, and a swept sphere of 0.225. The
    // floor matters because a threshold of 0 turns the sweep off.
    const btScalar radius = std::max<btScalar>(0.001f, std::min({half.x(), half.y(), half.z()}));
    rb.setCcdMotionThreshold(radius);
    rb.setCcdSweptSphereRadius(radius * 0.9f);
  } else {
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
  }
  rb.setUserPointer(&b.proxy);
}

// Colliders come first: attaching a solid marks its body dirty, and the second loop then rebuilds
// that body in the same call.
void PhysicsWorld::Impl::Sync() {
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

// Colliders below a nested body are detached too; FindBody hands them back to that nearer body at
// the next Sync.
void PhysicsWorld::Impl::MarkSubtreeColliders(Object* root) {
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

void PhysicsWorld::Impl::Refilter(btCollisionObject* o) {
  // Not in the world: adding it below would bring it into play.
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

// Only makes the slot; the shape and the Bullet object wait for Sync. Adding twice does nothing.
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
  // Has to come before the slot is freed below, as the body's lists, the trigger group and Bullet
  // hold pointers into it.
  m->Detach(*s);
  m->ForgetTouches(collider);
  collider->m_slot.p = nullptr;
  const size_t i = s->index;
  // The last entry fills the gap in both arrays so their indices keep matching: removing 2 of 5
  // entries' index range 0 to 4 moves entry 4 to index 2.
  std::swap(m->colliders[i], m->colliders.back());
  std::swap(m->watches[i], m->watches.back());
  m->colliders[i]->index = i;
  m->colliders.pop_back();
  m->watches.pop_back();
}

// Unlike RemoveCollider this keeps the touching pairs, so a pair that still touches once
// reattached goes on as Stay.
void PhysicsWorld::ColliderChanged(Collider* collider, bool shapeChanged) {
  ColliderSlot* s = collider->m_slot.p;
  if (!s) return;
  m->Detach(*s);
  // Dropped only after Detach, since until then Bullet may be using the shape.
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
  // RemoveBody saves these velocities, so a body taken out and added again keeps its speed.
  slot->rb->setLinearVelocity(ToBt(body->m_velocity));
  slot->rb->setAngularVelocity(ToBt(body->m_angularVelocity));
  body->m_slot.p = slot.get();
  m->bodies.push_back(std::move(slot));
  // Counted, not just marked, because one object can carry several bodies; RemoveBody drops the
  // entry at zero.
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
    // A sleeping body would otherwise not act on new settings such as gravity.
    if (!body->m_kinematic) b->rb->activate(true);
  }
}

// Solids under a body have no object of their own; filtering the body again covers them.
void PhysicsWorld::RefilterAll() {
  for (auto& s : m->colliders)
    if (s->object) m->Refilter(s->object.get());
  for (auto& b : m->bodies) {
    if (b->inBullet) m->Refilter(b->rb.get());
    for (auto& g : b->groups)
      if (g->inWorld) m->Refilter(&g->object);
  }
}

}  // namespace eng

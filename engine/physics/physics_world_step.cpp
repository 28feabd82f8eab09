/*
 * Carries poses, layers and move requests from components to Bullet, and simulated poses back.
 * PushTransforms compares transform versions with the last ones seen and handles colliders before
 * bodies, because moved colliders only flag their compound and the body pass then refreshes it
 * once. Slots marked dirty are skipped. StepBodiesAlone integrates dynamic bodies that are in the
 * world but not in Bullet. PullTransforms writes results to the Transforms and records the new
 * version, so the next push does not mistake them for outside changes.
 */
#include <cmath>

#include "engine/physics/physics_world_impl.h"

namespace eng {

namespace {

// The squared limit 1e-10 is a distance of 1e-5. The dot product is taken as absolute because q
// and -q are the same rotation.
bool NearlyEqual(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1) < 1e-7f;
}

}  // namespace

void PhysicsWorld::Impl::PushTransforms() {
  PushColliders();
  // Raised between the two passes: BodyScaleChanged, called from the collider pass, stamps its
  // cache with pushPass + 1, which is a new number on every push.
  ++pushPass;
  PushBodies();
}

void PhysicsWorld::Impl::PushColliders() {
  for (size_t i = 0; i < watches.size(); ++i) {
    // watches and colliders run in parallel: index i is the same collider in both.
    Watch& w = watches[i];
    const uint32_t version = w.object->GetTransform().Version();
    const int layer = w.object->Layer();
    if (version == w.version && layer == w.layer) continue;
    ColliderSlot& s = *colliders[i];
    if (!s.dirty) PushCollider(s, w, version, layer);
  }
}

void PhysicsWorld::Impl::PushCollider(ColliderSlot& s, Watch& w, uint32_t version, int layer) {
  Object* obj = s.collider->GetObject();
  // A body that is out of the world or waiting to be rebuilt cannot serve as a reference frame, so
  // it counts as none.
  BodySlot* body = s.body && s.body->inWorld && !s.body->dirty ? s.body : nullptr;
  const uint32_t bodyVersion = body ? body->body->GetTransform().Version() : 0;
  // Only the body (or something above it) moved: the collider rides along unchanged in the
  // body's frame. Every change of a transform bumps its own version and all below it once,
  // so equal steps of both versions mean nothing between the body and the collider changed.
  if (body && layer == w.layer && obj->Parent() == s.seenParent && version - w.version == bodyVersion - w.bodyVersion &&
      !BodyScaleChanged(*body)) {
    // Both baselines advance together. If the collider went from 10 to 12 and the body from 4 to
    // 6, both moved by 2 and nothing is left to do; 10 to 13 would mean a change below the body.
    w.version = version;
    w.bodyVersion = bodyVersion;
    return;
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
      return;
    }
    MoveCollider(s, body);
  }
  PushColliderLayer(s, layer);
}

// A collider lives in one of three places: a body's trigger group, a Bullet object of its own, or
// its body's solid shape. In a group or a body only its pose relative to the body matters.
void PhysicsWorld::Impl::MoveCollider(ColliderSlot& s, BodySlot* body) {
  Collider& c = *s.collider;
  // Signs are dropped, so mirroring from (2, 1, 1) to (-2, 1, 1) causes no rescale.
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
      // The false puts off recomputing the bounds, so several moved children cost one refresh in
      // PlaceTriggers.
      g->compound.updateChildTransform(s.groupIndex, local, false);
      g->boundsDirty = true;  // placed with its body in the body pass
    }
  } else if (s.object) {
    s.object->setWorldTransform(ColliderPose(c, c.LocalCenter()));
    world.updateSingleAabb(s.object.get());
  } else if (BodySlot* b = body) {  // (a body being rebuilt places its solids itself)
    const btTransform local = LocalToBody(s, *b);
    if (scaled || !NearlyEqual(local, s.localToBody)) {
      s.localToBody = local;
      if (b->compound) b->compound->updateChildTransform(s.childIndex, local, false);
      // Makes PushBody call RefreshBodyShape, once for all the colliders that moved.
      b->compoundBoundsDirty = true;
    }
  }
}

// A separate object can change its filter in place. A trigger group has one layer for all its
// members, so the collider has to leave it.
void PhysicsWorld::Impl::PushColliderLayer(ColliderSlot& s, int layer) {
  if (s.object && layer != s.proxy.layer) {
    s.proxy.layer = layer;
    Refilter(s.object.get());
  } else if (s.group && layer != s.group->layer) {
    Detach(s);  // into the group of its new layer
    s.dirty = dirty = true;
  }
}

void PhysicsWorld::Impl::PushBodies() {
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    if (b.dirty || !b.inWorld) continue;
    PushBody(b);
  }
}

// The order matters: the shape is refreshed first, a requested move comes after the Transform and
// so overrides it, and triggers are placed last, when the body's pose is final.
void PhysicsWorld::Impl::PushBody(BodySlot& b) {
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  if (b.compoundBoundsDirty) RefreshBodyShape(b);
  const uint32_t version = body.GetTransform().Version();
  const bool moveAsked = body.m_hasMovePosition || body.m_hasMoveRotation;
  if (version != b.seenVersion || moveAsked) aabbsFresh = false;
  if (version != b.seenVersion) {
    b.seenVersion = version;
    PlaceBody(b, BodyPose(body));
  }
  if (moveAsked) ApplyBodyMove(b);
  if (body.GetObject()->Layer() != b.seenLayer) {
    b.seenLayer = b.proxy.layer = body.GetObject()->Layer();
    Refilter(&rb);
  }
  // A kinematic body's velocity is known only after the step, where PullTransforms reads it.
  b.velocityBeforeStep = body.m_kinematic ? Vec3(0) : FromBt(rb.getLinearVelocity());
  PlaceTriggers(b);
}

void PhysicsWorld::Impl::RefreshBodyShape(BodySlot& b) {
  b.compoundBoundsDirty = false;
  // Bounds come first, since the broadphase box below is taken from the shape.
  if (b.compound) b.compound->RefreshBounds();
  UpdateMassProps(b);
  if (b.inBullet) world.updateSingleAabb(b.rb.get());
}

void PhysicsWorld::Impl::PlaceBody(BodySlot& b, const btTransform& pose) {
  btRigidBody& rb = *b.rb;
  if (b.body->m_kinematic) {
    MoveKinematic(b, pose);
  } else if (!NearlyEqual(pose, rb.getWorldTransform())) {
    // Only a real difference gets here, so rounding noise does not wake a sleeping body.
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    rb.activate(true);
    if (b.inBullet) world.updateSingleAabb(&rb);
  }
}

void PhysicsWorld::Impl::ApplyBodyMove(BodySlot& b) {
  const RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  // Starting from the current pose keeps the half that was not requested. The request flags stay
  // set until PullTransforms clears them.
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

// Cached for the pass because seenScale is overwritten: without it, the second collider of a body
// would be told that nothing changed.
bool PhysicsWorld::Impl::BodyScaleChanged(BodySlot& b) {
  if (b.scalePass != pushPass + 1) {
    b.scalePass = pushPass + 1;
    const Vec3 scale = b.body->GetTransform().LossyScale();
    b.scaleChanged = scale != b.seenScale;
    b.seenScale = scale;
  }
  return b.scaleChanged;
}

// Integrates one body without collisions or constraints. Velocity is updated before the pose, so
// the new velocity already moves the body: a force of 10 on mass 2 over 0.02 s adds 10 * 0.5 *
// 0.02 = 0.1.
void PhysicsWorld::Impl::StepAlone(btRigidBody& rb, btScalar dt) {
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
  // Bullet's island handling does not reach a body outside its world, so it is put to sleep here.
  if (rb.wantsSleeping() && rb.getActivationState() != DISABLE_DEACTIVATION) {
    rb.setActivationState(ISLAND_SLEEPING);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::Impl::StepBodiesAlone(btScalar dt) {
  for (auto& b : bodies)
    if (b->inWorld && !b->inBullet && !b->body->m_kinematic) StepAlone(*b->rb, dt);
}

// Bullet reads a kinematic pose from the motion state during the step; setting the body as well
// lets queries see it earlier. The interpolation transform is left alone because Bullet derives
// the velocity from it and the new pose.
void PhysicsWorld::Impl::MoveKinematic(BodySlot& b, const btTransform& target) {
  b.motion->setWorldTransform(target);
  b.rb->setWorldTransform(target);
}

void PhysicsWorld::Impl::PlaceTriggers(BodySlot& b) {
  if (b.groups.empty()) return;
  const btTransform& pose = TriggerPose(b);
  const bool moved = !b.triggersPlaced || !(pose == b.triggersPose);
  b.triggersPlaced = true;
  b.triggersPose = pose;
  for (auto& g : b.groups) {
    // A group is placed again when the body moved or its own children did. A group out of the
    // world keeps its boundsDirty flag for later.
    if (!g->inWorld || (!moved && !g->boundsDirty)) continue;
    if (g->boundsDirty) g->compound.RefreshBounds();
    g->boundsDirty = false;
    g->object.setWorldTransform(pose);
    world.updateSingleAabb(&g->object);
    aabbsFresh = false;
  }
}

void PhysicsWorld::Impl::PullTransforms(float dt) {
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    if (!b.inWorld) continue;
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    const bool moved = body.m_hasMovePosition || body.m_hasMoveRotation;
    body.m_hasMovePosition = body.m_hasMoveRotation = false;
    if (body.m_kinematic) {
      if (dt > 0) b.velocityBeforeStep = FromBt(rb.getLinearVelocity());
      // A kinematic body follows its Transform, so there is something to write back only after a
      // MovePosition or MoveRotation.
      if (!moved) continue;
    } else if (!rb.isActive() && !moved) {
      continue;
    }
    const btTransform& t = rb.getWorldTransform();
    Transform& tr = body.GetTransform();
    tr.SetPosition(FromBt(t.getOrigin()));
    tr.SetRotation(FromBt(t.getRotation()));
    // Without this, PushBody would see the write above as a teleport.
    b.seenVersion = tr.Version();
  }
}

}  // namespace eng

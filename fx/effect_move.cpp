/*
 * Moves objects by reading and writing a position through a small place type, so that one stepping
 * template serves transforms, UI rectangles and rigid bodies. Its Update finds the target, records
 * the start position once, asks StepEnd for the current goal and writes the eased point between
 * the two. The derived kinds differ in the goal they return. FxMoveFunc and FxGravity have their
 * own Update: the first hands the step to a callback, the second adds a velocity to the position.
 */
#include "fx/effect_move.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "fx/effect_host.h"

namespace qp {

// --- places ----------------------------------------------------------------------------------

eng::Vec3 TransformPlace::Read(eng::Object* obj) const {
  return local ? obj->GetTransform().LocalPosition() : obj->GetTransform().Position();
}
void TransformPlace::Write(eng::Object* obj, const eng::Vec3& pos) const {
  if (local)
    obj->GetTransform().SetLocalPosition(pos);
  else
    obj->GetTransform().SetPosition(pos);
}

eng::Vec3 AnchoredPlace::Read(eng::Object* obj) const {
  std::optional<eng::Vec3> anchored = EffectHost::Get().AnchoredPosition(obj);
  ENG_ASSERT(anchored, "FxMoveToAnchred moves a UI rectangle: queue it on an object that has one");
  return *anchored;
}
void AnchoredPlace::Write(eng::Object* obj, const eng::Vec3& pos) const {
  const bool moved = EffectHost::Get().SetAnchoredPosition(obj, eng::Vec2(pos.x, pos.y));
  ENG_ASSERT(moved, "FxMoveToAnchred moves a UI rectangle: queue it on an object that has one");
}

eng::Vec3 RectWorldPlace::Read(eng::Object* obj) const {
  std::optional<eng::Vec3> world = EffectHost::Get().RectWorldPosition(obj);
  ENG_ASSERT(world, "FxMoveToRectTransf moves a UI rectangle: queue it on an object that has one");
  return *world;
}
void RectWorldPlace::Write(eng::Object* obj, const eng::Vec3& pos) const {
  const bool moved = EffectHost::Get().SetRectWorldPosition(obj, pos);
  ENG_ASSERT(moved, "FxMoveToRectTransf moves a UI rectangle: queue it on an object that has one");
}

eng::Vec3 RigidBodyPlace::Read(eng::Object* obj) const { return obj->GetTransform().Position(); }
void RigidBodyPlace::Write(eng::Object* obj, const eng::Vec3& pos) const {
  const bool moved = EffectHost::Get().MoveRigidBody(obj, pos);
  ENG_ASSERT(moved, "FxMoveRigidTo moves a rigid body: queue it on an object that has one");
}

// --- FxMoveBetween ---------------------------------------------------------------------------

template <class Place>
void FxMoveBetween<Place>::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  // Read here and not in the constructor, so that a queued move begins where the effects before it
  // left the object. While there is no target the clock still runs, so a late first step starts
  // from the position found then but with progress already above 0.
  if (!first) {
    fromPos = m_place.Read(obj);
    first = true;
  }
  const eng::Vec3 end = StepEnd();
  // Each point is computed from the fixed start, not from the last point written. For x from 0 to
  // 10 over one second, the step at half a second writes about 7.07.
  m_place.Write(obj, EaseTo(fromPos, end, GetCoeff()));
}

// The body of Update is visible in this file alone, and the header declares these instances
// extern. A new place type needs a line in both, or its users will not link.
template class FxMoveBetween<TransformPlace>;
template class FxMoveBetween<AnchoredPlace>;
template class FxMoveBetween<RectWorldPlace>;
template class FxMoveBetween<RigidBodyPlace>;

// --- FxMoveTo ------------------------------------------------------------------------------

FxMoveTo::FxMoveTo(const eng::Vec3& pos, bool localPos, float fxTime, bool _next)
    : FxMoveBetween(pos, fxTime, _next, TransformPlace{localPos}) {}

FxMoveTo::FxMoveTo(eng::Object* tr, bool localPos, float fxTime, bool _next)
    : FxMoveBetween(eng::Vec3(0), fxTime, _next, TransformPlace{localPos}), toTransform(tr) {}

eng::Vec3 FxMoveTo::GetEndPos() const {
  // The goal is read in the same space as the target is written. With localPos that is the goal's
  // position under its own parent, so the two coincide on screen only when their parents' spaces
  // match.
  if (eng::Object* goal = toTransform.Get()) return m_place.Read(goal);
  return toPos;
}

// --- FxMoveToAnchred -------------------------------------------------------------------------

FxMoveToAnchred::FxMoveToAnchred(const eng::Vec3& pos, float fxTime, bool _next) : FxMoveBetween(pos, fxTime, _next) {}

FxMoveToAnchred::FxMoveToAnchred(eng::Object* rectTransform, float fxTime, bool _next)
    : FxMoveBetween(eng::Vec3(0), fxTime, _next), _transform(rectTransform) {}

eng::Vec3 FxMoveToAnchred::StepEnd() {
  // Storing the goal in toPos makes endPos() report it as well. Until a goal has been read, toPos
  // holds what the constructor gave it, which is zero when a rectangle was passed.
  if (eng::Object* goal = _transform.Get())
    if (std::optional<eng::Vec3> p = EffectHost::Get().RectWorldPosition(goal)) toPos = *p;
  return toPos;
}

// --- FxMove ----------------------------------------------------------------------------------

FxMove::FxMove(const eng::Vec3& _offset, float fxTime, bool _next)
    : FxMoveBetween(eng::Vec3(0), fxTime, _next, TransformPlace{true}), offset(_offset) {}

// --- FxMoveFunc ------------------------------------------------------------------------------

FxMoveFunc::FxMoveFunc(Func func, float fxTime, bool _next) : Effect(fxTime, _next), m_func(std::move(func)) {}

void FxMoveFunc::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!first) {
    fromPos = obj->GetTransform().LocalPosition();
    first = true;
  }
  // The runner also makes this call on the step that ends the effect, where GetCoeff() is 1, so a
  // callback built on it lands on its end value.
  if (m_func) m_func(fromPos, obj->GetTransform(), *this);
}

// --- FxGravity -------------------------------------------------------------------------------

FxGravity::FxGravity() : Effect(kDuration, true) {}
FxGravity::FxGravity(const eng::Vec3& velocity) : Effect(kDuration, true), mVelocity(velocity) {}

void FxGravity::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj || IsEnd()) return;
  // The speed changes before the move, so the first step already uses the reduced value. From the
  // default 0.2 it reaches zero after about 0.4 seconds and nears -0.8 by the end of the two
  // seconds.
  mVelocity.y -= 0.5f * eng::Time::DeltaTime();
  // Per frame on purpose: the fall is tuned in units per frame.
  obj->GetTransform().SetPosition(obj->GetTransform().Position() + mVelocity);
}

}  // namespace qp

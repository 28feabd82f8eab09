#include "fx/effect_move.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "fx/effect_host.h"

namespace qp {

namespace {
eng::Vec3 ReadPosition(eng::Object* obj, bool local) {
  return local ? obj->GetTransform().LocalPosition() : obj->GetTransform().Position();
}
void WritePosition(eng::Object* obj, bool local, const eng::Vec3& p) {
  if (local)
    obj->GetTransform().SetLocalPosition(p);
  else
    obj->GetTransform().SetPosition(p);
}
}  // namespace

// --- FxMoveTo ------------------------------------------------------------------------------

FxMoveTo::FxMoveTo(const eng::Vec3& pos, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), local(localPos), toPos(pos) {}

FxMoveTo::FxMoveTo(eng::Object* tr, bool localPos, float fxTime, bool _next)
    : Effect(fxTime, _next), local(localPos), toTransform(tr) {}

eng::Vec3 FxMoveTo::GetEndPos() const {
  if (eng::Object* goal = toTransform.Get()) return ReadPosition(goal, local);
  return toPos;
}

void FxMoveTo::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!first) {
    fromPos = ReadPosition(obj, local);
    first = true;
  }
  WritePosition(obj, local, EaseTo(fromPos, GetEndPos(), GetCoeff()));
}

// --- FxMoveToAnchred -------------------------------------------------------------------------

FxMoveToAnchred::FxMoveToAnchred(const eng::Vec3& pos, float fxTime, bool _next)
    : Effect(fxTime, _next), toPos(pos) {}

FxMoveToAnchred::FxMoveToAnchred(eng::Object* rectTransform, float fxTime, bool _next)
    : Effect(fxTime, _next), _transform(rectTransform) {}

void FxMoveToAnchred::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  EffectHost& host = EffectHost::Get();
  if (!first) {
    std::optional<eng::Vec3> anchored = host.AnchoredPosition(obj);
    ENG_ASSERT(anchored, "FxMoveToAnchred moves a UI rectangle: queue it on an object that has one");
    fromPos = *anchored;
    first = true;
  }
  if (eng::Object* goal = _transform.Get())
    if (std::optional<eng::Vec3> p = host.RectWorldPosition(goal)) toPos = *p;
  const eng::Vec3 p = EaseTo(fromPos, toPos, GetCoeff());
  const bool moved = host.SetAnchoredPosition(obj, eng::Vec2(p.x, p.y));
  ENG_ASSERT(moved, "FxMoveToAnchred moves a UI rectangle: queue it on an object that has one");
}

// --- FxMoveToRectTransf ----------------------------------------------------------------------

FxMoveToRectTransf::FxMoveToRectTransf(const eng::Vec3& pos, float fxTime, bool _next)
    : Effect(fxTime, _next), toPos(pos) {}

void FxMoveToRectTransf::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  EffectHost& host = EffectHost::Get();
  if (!first) {
    std::optional<eng::Vec3> world = host.RectWorldPosition(obj);
    ENG_ASSERT(world, "FxMoveToRectTransf moves a UI rectangle: queue it on an object that has one");
    fromPos = *world;
    first = true;
  }
  const bool moved = host.SetRectWorldPosition(obj, EaseTo(fromPos, toPos, GetCoeff()));
  ENG_ASSERT(moved, "FxMoveToRectTransf moves a UI rectangle: queue it on an object that has one");
}

// --- FxMove ----------------------------------------------------------------------------------

FxMove::FxMove(const eng::Vec3& _offset, float fxTime, bool _next) : Effect(fxTime, _next), offset(_offset) {}

void FxMove::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!first) {
    fromPos = obj->GetTransform().LocalPosition();
    first = true;
  }
  obj->GetTransform().SetLocalPosition(EaseTo(fromPos, fromPos + offset, GetCoeff()));
}

// --- FxMoveFunc ------------------------------------------------------------------------------

FxMoveFunc::FxMoveFunc(Func func, float fxTime, bool _next) : Effect(fxTime, _next), m_func(std::move(func)) {}

void FxMoveFunc::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!first) {
    fromPos = obj->GetTransform().LocalPosition();
    first = true;
  }
  if (m_func) m_func(fromPos, obj->GetTransform(), *this);
}

// --- FxMoveRigidTo ---------------------------------------------------------------------------

FxMoveRigidTo::FxMoveRigidTo(const eng::Vec3& pos, float fxTime, bool _next) : Effect(fxTime, _next), toPos(pos) {}

void FxMoveRigidTo::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!first) {
    fromPos = obj->GetTransform().Position();
    first = true;
  }
  const bool moved = EffectHost::Get().MoveRigidBody(obj, EaseTo(fromPos, toPos, GetCoeff()));
  ENG_ASSERT(moved, "FxMoveRigidTo moves a rigid body: queue it on an object that has one");
}

// --- FxGravity -------------------------------------------------------------------------------

FxGravity::FxGravity() : Effect(kDuration, true) {}
FxGravity::FxGravity(const eng::Vec3& velocity) : Effect(kDuration, true), mVelocity(velocity) {}

void FxGravity::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj || IsEnd()) return;
  mVelocity.y -= 0.5f * eng::Time::DeltaTime();
  // Per frame on purpose: the fall is tuned in units per frame.
  obj->GetTransform().SetPosition(obj->GetTransform().Position() + mVelocity);
}

}  // namespace qp

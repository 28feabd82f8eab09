/*
 * Animates the scale and rotation of an effect's target by writing an eased value between two ends
 * on each step. The target is looked up anew every time, and a step without one does nothing. The
 * scale effect can take its start value from the object, while the rotations are given both ends.
 */
#include "fx/effect_transform.h"

#include <algorithm>

#include "engine/core/transform.h"

namespace qp {

// --- FxScale ---------------------------------------------------------------------------------

FxScale::FxScale(float toScale, float fxTime, bool _next) : Effect(fxTime, _next), _to(toScale) {}

// Setting _first keeps Update from replacing the given start with the object's current scale.
FxScale::FxScale(float fromScale, float toScale, float fxTime, bool _next)
    : Effect(fxTime, _next), _first(true), _from(fromScale), _to(toScale) {}

FxScale::FxScale(const eng::Vec3& fromScale, const eng::Vec3& toScale, float fxTime, bool _next)
    : Effect(fxTime, _next), _first(true), _from(fromScale), _to(toScale) {}

void FxScale::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  if (!_first) {
    _from = obj->GetTransform().LocalScale();
    _first = true;
  }
  obj->GetTransform().SetLocalScale(EaseTo(_from, _to, GetCoeff()));
}

// --- FxRotateX / Y / Z -----------------------------------------------------------------------

template <int Axis>
void FxRotateAxis<Axis>::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  eng::Transform& tr = obj->GetTransform();
  eng::Vec3 euler = tr.LocalEulerAngles();
  // Angles are blended as plain numbers, with no wrap at 360: going from 350 to 10 turns back
  // through 180 and not forward by 20 degrees.
  euler[Axis] = IsEnd() ? _to : EaseTo(_from, _to, GetCoeff());
  tr.SetLocalEulerAngles(euler);
}

template class FxRotateAxis<0>;
template class FxRotateAxis<1>;
template class FxRotateAxis<2>;

// --- FxRotateXYZ -----------------------------------------------------------------------------

FxRotateXYZ::FxRotateXYZ(const eng::Vec3& from, const eng::Vec3& to, float fxTime, bool _next)
    : Effect(fxTime, _next), _from(from), _to(to) {}

void FxRotateXYZ::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  obj->GetTransform().SetLocalEulerAngles(IsEnd() ? _to : EaseTo(_from, _to, GetCoeff()));
}

// --- FxRotateXYZQ ----------------------------------------------------------------------------

FxRotateXYZQ::FxRotateXYZQ(const eng::Quat& from, const eng::Quat& to, bool local, float fxTime, bool _next)
    : Effect(fxTime, _next), _local(local), _from(from), _to(to) {}

void FxRotateXYZQ::Update() {
  eng::Object* obj = GetTargetObj();
  if (!obj) return;
  eng::Quat q = _to;
  if (!IsEnd()) {
    const float t = std::clamp(GetCoeff(), 0.0f, 1.0f);
    eng::Quat to = _to;
    // q and -q are the same rotation, and a negative dot product means the blend would take the
    // long way round. Flipping one end also keeps the blend of two unit quaternions well away from
    // zero length, where it could not be normalised.
    if (glm::dot(_from, to) < 0) to = -to;
    q = glm::normalize(_from * (1 - t) + to * t);
  }
  if (_local)
    obj->GetTransform().SetLocalRotation(q);
  else
    obj->GetTransform().SetRotation(q);
}

}  // namespace qp

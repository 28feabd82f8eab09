// Effects on the target's local scale and rotation: FxScale (from the scale it has when the
// effect starts, or from a given one), FxRotateX/Y/Z (one Euler axis, the others kept),
// FxRotateXYZ (all three Euler angles) and FxRotateXYZQ (quaternions, local or world).
#pragma once
#include "fx/effect.h"

namespace qp {

class FxScale : public Effect {
 public:
  // From the object's scale at the start to a uniform scale.
  FxScale(float toScale, float fxTime, bool _next = false);
  FxScale(float fromScale, float toScale, float fxTime, bool _next = false);
  FxScale(const eng::Vec3& fromScale, const eng::Vec3& toScale, float fxTime, bool _next = false);
  void Update() override;

 protected:
  bool _first = false;  // the start scale is known
  eng::Vec3 _from{1};
  eng::Vec3 _to{1};
};

// One Euler axis (0 = x, 1 = y, 2 = z) of the local rotation, in degrees.
template <int Axis>
class FxRotateAxis : public Effect {
 public:
  FxRotateAxis(float from, float to, float fxTime, bool _next = false) : Effect(fxTime, _next), _from(from), _to(to) {}
  void Update() override;

 protected:
  float _from;
  float _to;
};
using FxRotateX = FxRotateAxis<0>;
using FxRotateY = FxRotateAxis<1>;
using FxRotateZ = FxRotateAxis<2>;
extern template class FxRotateAxis<0>;
extern template class FxRotateAxis<1>;
extern template class FxRotateAxis<2>;

class FxRotateXYZ : public Effect {
 public:
  FxRotateXYZ(const eng::Vec3& from, const eng::Vec3& to, float fxTime, bool _next = false);
  void Update() override;

 protected:
  eng::Vec3 _from;
  eng::Vec3 _to;
};

// Normalised linear interpolation along the shorter way; exactly `to` at the end.
class FxRotateXYZQ : public Effect {
 public:
  FxRotateXYZQ(const eng::Quat& from, const eng::Quat& to, bool local, float fxTime, bool _next = false);
  void Update() override;

 protected:
  bool _local;
  eng::Quat _from;
  eng::Quat _to;
};

}  // namespace qp

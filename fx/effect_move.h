// Effects that move their target: to a point or after a moving goal (FxMoveTo), a UI
// rectangle's anchored or world position (FxMoveToAnchred, FxMoveToRectTransf), by an offset
// (FxMove), by a caller's function (FxMoveFunc), a rigid body through physics (FxMoveRigidTo),
// and a two-second fall (FxGravity). Each records its start position on its first step.
#pragma once
#include <functional>

#include "engine/core/transform.h"
#include "fx/effect.h"

namespace qp {

// Which position of the target a move works on, and how it is read and written.
struct TransformPlace {  // the transform's local or world position
  bool local = false;
  eng::Vec3 Read(eng::Object* obj) const;
  void Write(eng::Object* obj, const eng::Vec3& pos) const;
};
struct AnchoredPlace {  // a UI rectangle's anchored position (x and y written)
  eng::Vec3 Read(eng::Object* obj) const;
  void Write(eng::Object* obj, const eng::Vec3& pos) const;
};
struct RectWorldPlace {  // a UI rectangle's world position
  eng::Vec3 Read(eng::Object* obj) const;
  void Write(eng::Object* obj, const eng::Vec3& pos) const;
};
struct RigidBodyPlace {  // the world position, written as a physics move of the rigid body
  eng::Vec3 Read(eng::Object* obj) const;
  void Write(eng::Object* obj, const eng::Vec3& pos) const;
};

// The one shape of every move between two points: the target's position in `Place` is read
// on the first step, and each step writes the eased point between it and the end.
template <class Place>
class FxMoveBetween : public Effect {
 public:
  FxMoveBetween(const eng::Vec3& pos, float fxTime, bool _next = false, Place place = {})
      : Effect(fxTime, _next), m_place(place), toPos(pos) {}
  void Update() override;
  virtual eng::Vec3 endPos() const { return toPos; }
  eng::Vec3 startPos() const { return fromPos; }

 protected:
  // The end this step heads for; the kinds that follow a goal re-read it here.
  virtual eng::Vec3 StepEnd() { return endPos(); }

  Place m_place;
  bool first = false;
  eng::Vec3 toPos{0};
  eng::Vec3 fromPos{0};
};
extern template class FxMoveBetween<TransformPlace>;
extern template class FxMoveBetween<AnchoredPlace>;
extern template class FxMoveBetween<RectWorldPlace>;
extern template class FxMoveBetween<RigidBodyPlace>;

class FxMoveTo : public FxMoveBetween<TransformPlace> {
 public:
  FxMoveTo(const eng::Vec3& pos, bool localPos, float fxTime, bool _next = false);
  // Follows `tr`'s current position (local or world, as chosen), re-read every step; once that
  // object is gone the move heads for the zero vector.
  FxMoveTo(eng::Object* tr, bool localPos, float fxTime, bool _next = false);
  eng::Vec3 GetEndPos() const;
  eng::Vec3 endPos() const override { return GetEndPos(); }

 protected:
  eng::Ref<eng::Object> toTransform;
};

// Moves the x and y of the target's anchored UI position; towards another rectangle's world
// position when given one (re-read every step, the last one kept once it is gone).
class FxMoveToAnchred : public FxMoveBetween<AnchoredPlace> {
 public:
  FxMoveToAnchred(const eng::Vec3& pos, float fxTime, bool _next = false);
  FxMoveToAnchred(eng::Object* rectTransform, float fxTime, bool _next = false);

 protected:
  eng::Vec3 StepEnd() override;
  eng::Ref<eng::Object> _transform;
};

// Moves the world position of the target's UI rectangle transform (x, y and z).
using FxMoveToRectTransf = FxMoveBetween<RectWorldPlace>;

// Asks the target's rigid body to move towards `toPos` (a physics move, not a transform write).
using FxMoveRigidTo = FxMoveBetween<RigidBodyPlace>;

// Moves the local position by exactly `offset` over the duration.
class FxMove : public FxMoveBetween<TransformPlace> {
 public:
  FxMove(const eng::Vec3& _offset, float fxTime, bool _next = false);
  eng::Vec3 offset{0};

 protected:
  eng::Vec3 StepEnd() override { return fromPos + offset; }
};

// Calls the function every step with the start local position, the target's transform and the
// effect (for GetCoeff / GetLifeTime); the function does the moving.
class FxMoveFunc : public Effect {
 public:
  using Func = std::function<void(const eng::Vec3& start, eng::Transform& transform, Effect& fx)>;
  FxMoveFunc(Func func, float fxTime, bool _next = false);
  void Update() override;

 protected:
  bool first = false;
  eng::Vec3 fromPos{0};
  Func m_func;
};

// Two seconds of falling, beside whatever follows (`next` is always true): the vertical speed
// drops by 0.5 per second and the world position moves by the velocity once a frame.
class FxGravity : public Effect {
 public:
  static constexpr float kDuration = 2.0f;
  FxGravity();
  explicit FxGravity(const eng::Vec3& velocity);
  void Update() override;
  eng::Vec3 mVelocity{0, 0.2f, 0};
};

}  // namespace qp

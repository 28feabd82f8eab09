// Effects that move their target: to a point or after a moving goal (FxMoveTo), a UI
// rectangle's anchored or world position (FxMoveToAnchred, FxMoveToRectTransf), by an offset
// (FxMove), by a caller's function (FxMoveFunc), a rigid body through physics (FxMoveRigidTo),
// and a two-second fall (FxGravity). Each records its start position on its first step.
#pragma once
#include <functional>

#include "engine/core/transform.h"
#include "fx/effect.h"

namespace qp {

class FxMoveTo : public Effect {
 public:
  FxMoveTo(const eng::Vec3& pos, bool localPos, float fxTime, bool _next = false);
  // Follows `tr`'s current position (local or world, as chosen), re-read every step; once that
  // object is gone the move heads for the zero vector.
  FxMoveTo(eng::Object* tr, bool localPos, float fxTime, bool _next = false);
  void Update() override;
  eng::Vec3 GetEndPos() const;
  eng::Vec3 endPos() const { return GetEndPos(); }
  eng::Vec3 startPos() const { return fromPos; }

 protected:
  bool first = false;
  bool local = false;
  eng::Vec3 toPos{0};
  eng::Vec3 fromPos{0};
  eng::Ref<eng::Object> toTransform;
};

// Moves the x and y of the target's anchored UI position; towards another rectangle's world
// position when given one (re-read every step, the last one kept once it is gone).
class FxMoveToAnchred : public Effect {
 public:
  FxMoveToAnchred(const eng::Vec3& pos, float fxTime, bool _next = false);
  FxMoveToAnchred(eng::Object* rectTransform, float fxTime, bool _next = false);
  void Update() override;
  eng::Vec3 endPos() const { return toPos; }
  eng::Vec3 startPos() const { return fromPos; }

 protected:
  bool first = false;
  eng::Vec3 toPos{0};
  eng::Vec3 fromPos{0};
  eng::Ref<eng::Object> _transform;
};

// Moves the world position of the target's UI rectangle transform (x, y and z).
class FxMoveToRectTransf : public Effect {
 public:
  FxMoveToRectTransf(const eng::Vec3& pos, float fxTime, bool _next = false);
  void Update() override;
  eng::Vec3 endPos() const { return toPos; }
  eng::Vec3 startPos() const { return fromPos; }

 protected:
  bool first = false;
  eng::Vec3 toPos{0};
  eng::Vec3 fromPos{0};
};

// Moves the local position by exactly `offset` over the duration.
class FxMove : public Effect {
 public:
  FxMove(const eng::Vec3& _offset, float fxTime, bool _next = false);
  void Update() override;
  eng::Vec3 offset{0};

 protected:
  bool first = false;
  eng::Vec3 fromPos{0};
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

// Asks the target's rigid body to move towards `toPos` (a physics move, not a transform write).
class FxMoveRigidTo : public Effect {
 public:
  FxMoveRigidTo(const eng::Vec3& pos, float fxTime, bool _next = false);
  void Update() override;
  eng::Vec3 endPos() const { return toPos; }
  eng::Vec3 startPos() const { return fromPos; }

 protected:
  bool first = false;
  eng::Vec3 toPos{0};
  eng::Vec3 fromPos{0};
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

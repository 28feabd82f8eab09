// One part of a platform ring: a plain part (trigger) lets the player's ball through and
// breaks its ring; a wall (solid, after SetWall) kills a ball driven down into it, unless the
// ball burns. Every touch may leave an ink dot. Lives on each part object of a ring (Figure),
// made when the ring is built and destroyed 3 s after the ring breaks.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace qp {

class RingBall;

class FigurePart : public eng::Component {
  ENG_COMPONENT(FigurePart)

 public:
  // The one material of every wall of the run: made from the first wall ever built, in its
  // colour, and kept until the process ends.
  static inline eng::MaterialPtr _wallMaterial;

  bool m_wall = false;

  // Colours this renderer's own material.
  void SetColor(const eng::Color& c);
  // Solid from now on, drawn with _wallMaterial (`col` only colours a wall material not made yet).
  void SetWall(const eng::Color& col);
  bool IsWall() const { return m_wall; }

  // Leaves an ink dot of `other`'s emitter on `parent`, tinted with the ball's colour. A ball
  // driven down leaves none unless forceCreate. `rotation` is a base rotation in radians.
  static void BornInq(eng::Object* other, eng::Object* parent, RingBall* b, const eng::Vec3& rotation,
                      bool forceCreate);

  void OnTriggerEnter(const eng::Contact& contact) override;
  void OnCollisionEnter(const eng::Contact& contact) override;

 private:
  void EnteredBy(eng::Object* other, const eng::Vec3& point);
};

}  // namespace qp

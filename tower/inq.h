// Ink dots: the marks balls leave on what they touch. Inq sits on a ball (or a child of it) and
// names the dot template; InqDot is on that template, colours the dot, lays it onto the touched
// surface through the decal kit and fades it out over its life. Ring parts and the finish make
// the dots (FigurePart::BornInq). FinishInqDots marks a trigger that leaves no dot.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "tower/ring_events.h"

namespace eng {
class MeshRenderer;
class MeshDecal;
class Object;
}  // namespace eng

namespace qp {

class Inq : public eng::Component, public RingInkSource {
  ENG_COMPONENT(Inq)
 public:
  eng::Ref<eng::Object> m_prefInq;

  const eng::Object* InkTemplate() const override { return m_prefInq.Get(); }
};

class InqDot : public eng::Component, public RingInkDot {
  ENG_COMPONENT(InqDot)
 public:
  float m_lifeTime = 3;
  float m_time = 0;
  eng::Ref<eng::MeshRenderer> mr;
  eng::Ref<eng::MeshDecal> m_decal;
  eng::Color m_color;

  void Build(const eng::Color& c) override;

  void Awake() override;
  void Update() override;
};

class FinishInqDots : public eng::Component {
  ENG_COMPONENT(FinishInqDots)
 public:
  void OnTriggerEnter(const eng::Contact&) override {}
};

}  // namespace qp

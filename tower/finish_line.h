// The finish ring under the tower. The first landing of the player's ball ends the level:
// with the finish glass on, the ball smashes glass and plate and falls into the bonus stage
// (m_onFinishFirst); without it the plate bounces, takes an ink dot and the level is won
// (m_onFinish). On the finish template, instantiated by the tower builder at every build; the
// scene assembly binds the two notifications to the run controller on the template.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "tower/tower_links.h"

namespace eng {
class MeshRenderer;
class Object;
class ParticleSystem;
}  // namespace eng

namespace qp {

class FinishPlate;
class Inq;

class FinishLine : public eng::Component, public TowerFinish {
  ENG_COMPONENT(FinishLine)
 public:
  eng::Ref<eng::Object> m_prefParts;  // landing debris; cleared after use (one landing)
  eng::Ref<eng::Object> m_coreObj;    // the plate body that bounces (with an effect runner)
  eng::Ref<eng::Object> m_objGlass;   // the glass; its children are alternative looks
  eng::Ref<eng::MeshRenderer> m_topObj;
  eng::Ref<FinishPlate> m_finishPlate;
  eng::Ref<eng::ParticleSystem> m_particlesKill;

  std::function<void()> m_onFinishFirst;
  std::function<void()> m_onFinish;

  void SetupGlass();
  void DisableGlass() override;
  bool HasGlass() const;
  void SetColor(const eng::Color& col, bool transparent) override;
  void ScaleEffect();
  // Ink dots of a ball that the player drives (a split ball of the bonus stage leaves none).
  void BornInqs(Inq* inq, eng::Object* ballObj, bool force);

  void Start() override;
  void OnCollisionEnter(const eng::Contact& contact) override;
  void OnTriggerEnter(const eng::Contact& contact) override;

 private:
  void StopGlassSpin();
};

}  // namespace qp

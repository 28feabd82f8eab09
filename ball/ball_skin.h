// The component on the root of every ball model: colours the model, wobbles it at each bounce
// and shatters it when the ball dies. Models are templates listed by BallSkinMan; Ball shows a
// copy of the selected one as its child and calls these operations on it.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class BallSkin : public eng::Component {
  ENG_COMPONENT(BallSkin)
 public:
  eng::Ref<eng::Object> m_prefParts;  // template of the broken model: a parent of piece objects
  eng::Ref<eng::Object> m_objCore;    // the visible body, with an effect runner
  eng::Ref<eng::Object> m_glasses;    // optional accessory
  eng::Ref<eng::Object> m_trail;      // optional trail object
  bool m_hasCustomColor = false;
  bool m_colorToGlasses = false;  // the level colour goes onto the accessory too
  bool m_justRotateY = false;
  eng::Color m_color;
  eng::Ref<eng::Object> m_objParts;  // the broken copy while it exists
  eng::Quat m_initRotation{1, 0, 0, 0};

  void Reset();
  void SetColor(const eng::Color& c);
  void SetTrailOn(bool on);
  eng::Color GetColor() const { return m_color; }
  void Kill();
  virtual void onJump();

  void Awake() override;
};

}  // namespace qp

// What a burning ball looks like: while Ball is in fire mode its skin's body takes the fire's
// colours (a flickering colour override on the body's renderer, so the ball's own colour, which
// ink dots and the shatter use, stays as it was) and a glowing trail streams behind it; the
// skin's own trail is off meanwhile, as fire mode turns it off. One on the ball object beside
// Ball, wired by the ball assembly; it only looks, it decides nothing.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class TrailRenderer;
}

namespace qp {

class BallSkin;

class FireLook : public eng::Component {
  ENG_COMPONENT(FireLook)
 public:
  eng::Ref<eng::TrailRenderer> m_trail;  // emits while the ball burns

  // The body's colour while burning at time t (seconds): between the fire's orange and yellow.
  static eng::Color BodyColor(double t);

  void LateUpdate() override;

 private:
  void Light(BallSkin* skin, bool on, const eng::Color& c);
  eng::Ref<BallSkin> m_lit;  // the skin whose body wears the fire
};

}  // namespace qp

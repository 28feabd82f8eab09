// Removes a ball poured out of the cup with a puff of debris: added to the ball when the
// digging stack breaks (Cupp.KillDroppedBalls), it waits the given time, leaves the debris at
// the ball's place for half a second and destroys the ball.
#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class DiggBall : public eng::Component {
  ENG_COMPONENT(DiggBall)
 public:
  eng::Ref<eng::Object> m_prefKillParts;

  void Kill(eng::Object* prefKillParts, float killTime);
  void onKill();
};

}  // namespace qp

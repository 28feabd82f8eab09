// A numbered brick of a digging ring: every counted touch of a ball counts it down, and the
// touch that empties it breaks it (it shrinks, falls and hides) and uses up that ball. A ball's
// every second touch is ignored while the rings above still stand thick (more shown bricks than
// a third of this ring). The touch list is shared by all bricks and emptied by the cup's reset.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
class TextMesh3D;
}  // namespace eng

namespace qp {

class DiggBrick : public eng::Component {
  ENG_COMPONENT(DiggBrick)
 public:
  eng::Ref<eng::TextMesh3D> m_text;       // the counter label (may be absent)
  eng::Ref<eng::Object> m_prefKillParts;  // debris where the brick breaks
  int m_counter = 1;
  static constexpr float kDebrisSeconds = 1.5f;  // the debris puff removes itself

  // Empties the shared touch list (and forgets the balls used up).
  static void Reset();
  // True (and the ball taken off the list) when `ball` was on it; else puts it on, false.
  // A null ball is tracked too: touches by things that are no ball toggle it.
  static bool CheckTouchBall(const eng::Object* ball);
  void SetCount(int c) { m_counter = c; }

  void OnCollisionEnter(const eng::Contact& contact) override;

 private:
  void Break(eng::Object* ball);
  static bool IsUsedUp(const eng::Object* ball);

  static inline std::vector<eng::Ref<eng::Object>> m_ballsTouch;
  static inline bool s_noBallTouched = false;
  // A ball that broke a brick goes 0.1 s later; until then it breaks nothing more.
  static inline std::vector<eng::Ref<eng::Object>> s_usedUp;
};

}  // namespace qp

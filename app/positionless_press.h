// A press with no screen position (the space bar, the harness's `press`) played as a finger on
// an open part of the play area: it goes through the UI's hit test at a point that no shown
// widget covers, so a screen, popup or ad card that covers the whole game also takes it.
// EngineRuntime routes every positionless press and release through one of these.
#pragma once

#include "engine/core/math.h"

namespace eng {
class UISystem;
}

namespace qp {

class PositionlessPress {
 public:
  // The pointer id its presses use, apart from the mouse's and the fingers'.
  static constexpr int kPointerId = 1000;

  void Route(eng::UISystem& ui, bool down);

 private:
  // A point of the screen where a touch would reach the play area; false when none is open.
  static bool FindOpenPoint(eng::UISystem& ui, eng::Vec2& out);

  bool m_down = false;  // a press went down at m_point and was not yet released
  eng::Vec2 m_point{0};
};

}  // namespace qp

// Keeps a screen's widgets clear of a box of fixed pixel size at the centre of the screen's
// frame: the medium rectangle ad, whose size is the device's (300 x 250 density-independent
// pixels), not the layout's, so on a narrow phone or under a notch the layout shrinks around it.
// Each late update it moves the widgets above the centre up and those below down by what the
// box would otherwise cover, from the places they were built at; a frame wide enough for the
// box beside the screen (Canvas::IsWide) needs no move. Built by the game-over screen's assembly.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class CentreClearance : public eng::Component {
  ENG_COMPONENT(CentreClearance)
 public:
  std::vector<eng::Ref<eng::Object>> m_above, m_below;
  float m_aboveEdge = 0;  // canvas units from the centre up to the lowest edge of the widgets above, as built
  float m_belowEdge = 0;  // canvas units from the centre down to the highest edge of those below
  eng::Vec2 m_boxDp{300, 250};
  float m_marginDp = 6;

  void LateUpdate() override;

 private:
  void Move(std::vector<eng::Ref<eng::Object>>& objects, std::vector<eng::Vec2>& rest, float dy);
  std::vector<eng::Vec2> m_aboveRest, m_belowRest;
};

}  // namespace qp

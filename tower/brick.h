// Marks the bricks of the digging stack so other components can tell them apart from any
// other object they touch. It carries nothing and does nothing.
#pragma once
#include "engine/core/component.h"

namespace qp {

class Brick : public eng::Component {
  ENG_COMPONENT(Brick)
};

}  // namespace qp

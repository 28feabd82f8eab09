// A flat wall of bricks for a scene that wants one: on start it clears its children and lays
// out 25 x 30 copies of its brick template 0.33 apart in its xy plane. No other code uses it.
#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class BrickWall : public eng::Component {
  ENG_COMPONENT(BrickWall)
 public:
  static constexpr float kSpacing = 0.33f;
  eng::Ref<eng::Object> m_prefBrick;

  void Clear();
  void Build(int columns, int rows);

  void Start() override;
};

}  // namespace qp

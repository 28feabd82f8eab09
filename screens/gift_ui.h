// A component of the HUD's scene whose start and per-frame handlers do nothing.
#pragma once
#include "engine/core/component.h"

namespace qp {

class GiftUI : public eng::Component {
  ENG_COMPONENT(GiftUI)
 public:
  void Start() override {}
  void Update() override {}
};

}  // namespace qp

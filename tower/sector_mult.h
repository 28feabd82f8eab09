// A multiplier plate under the finish: the first time the player's falling ball passes it, the
// ball bursts into m_multiply balls, the cup is told how many to expect (m_onSplit), and the
// plate breaks into pieces that shrink away. Part of the finish template's glass looks.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class SectorMult : public eng::Component {
  ENG_COMPONENT(SectorMult)
 public:
  int m_multiply = 2;
  eng::Ref<eng::Object> m_text;
  eng::Ref<eng::Object> m_parts;
  bool m_crashed = false;

  // The number of balls the cup should wait for; bound by the scene assembly.
  std::function<void(int)> m_onSplit;

  void CrashEffect();
  void OnTriggerEnter(const eng::Contact& contact) override;
};

}  // namespace qp

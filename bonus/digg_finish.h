// The finish below the digging stack's rings: the first ball that touches it breaks it once,
// raises the persisted digging level by one, shatters its core and tells the stack (which
// bursts and opens the gift box). Made from the stack's finish template.
#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
class ParticleSystem;
}  // namespace eng

namespace qp {

class DiggFinish : public eng::Component {
  ENG_COMPONENT(DiggFinish)
 public:
  eng::Ref<eng::Object> m_core;           // parent of the pieces that shatter
  eng::Ref<eng::ParticleSystem> m_parts;  // the burst
  bool m_killed = false;

  bool IsKilled() const { return m_killed; }

  void OnCollisionEnter(const eng::Contact& contact) override;
};

}  // namespace qp

// The funnel under the finish: the tower builder places it for every level and resets it,
// which resets the cup below it. It only leads to its cup.
#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "tower/tower_links.h"

namespace qp {

class Cupp;

class Funnel : public eng::Component, public TowerFunnel {
  ENG_COMPONENT(Funnel)
 public:
  eng::Ref<Cupp> m_cupp;

  Cupp* Cup() const { return m_cupp.Get(); }
  void Reset() override;
};

}  // namespace qp

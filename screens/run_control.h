// What the screens ask of the run controller: build and start the stored level again (the next
// one after a win, since the store has moved on) or go on after a paid continue. Game implements
// it; the scene assembly points UIProc.m_game at it, so screens/ never includes game/.
#pragma once
#include "engine/core/component.h"

namespace qp {

class RunControl : public eng::Component {
 public:
  virtual void Restart() = 0;
  virtual void Continue() = 0;
};

}  // namespace qp

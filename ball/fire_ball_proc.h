// The fire charge: after m_killsToStart smashed rings every further ring fills it, time drains
// it, and a full charge sets the ball burning until it has drained to zero. Lives on the Game
// object; Game feeds it one call per smashed ring, reads it every frame for the HUD and the
// ball's look, and resets it at a crash, at the finish glass and at the level end.
#pragma once
#include "engine/core/component.h"

namespace qp {

class FireBallProc : public eng::Component {
  ENG_COMPONENT(FireBallProc)
 public:
  int m_killsToStart = 5;
  float m_fillSpeed = 0.05f;
  float m_unfillSpeed = 0.3f;
  float m_fireSpeed = 0.5f;
  int m_numKills = 0;
  float m_fireFill = 0;
  bool m_accFire = false;
  bool m_fire = false;

  float GetFill() const { return m_fireFill; }
  bool IsAccFire() const { return m_accFire; }
  bool IsFire() const { return m_fire; }

  void Reset();
  void onKillBrick();
  // The drain of one frame of dt seconds (Update passes the frame time).
  void Drain(float dt);

  void Update() override;
};

}  // namespace qp

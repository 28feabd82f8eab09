// Turns its object about the vertical axis at m_speed radians per second, with the angle taken
// from the game clock so it never drifts. Stop() slows it to a halt; Stop(segments) snaps it to
// the next of `segments` positions through an effect; Reset() spins it freely again.
// Used by the finish glass and the digging stack.
#pragma once
#include "engine/core/component.h"

namespace qp {

class RotateSpin : public eng::Component {
  ENG_COMPONENT(RotateSpin)

 public:
  float m_speed = 0;        // radians per second; the sign gives the direction
  float m_stopTime = -1;    // < 0 spinning freely; else the time taken out of the spin so far
  bool m_stopByFX = false;  // a snapping stop has handed the rotation to an effect

  void Update() override;

  void Reset();
  void Stop();
  void Stop(int segments);

  // The snap target and its duration at game time t (what Stop(segments) queues).
  struct Snap {
    float target;  // radians about the vertical axis
    float seconds;
  };
  Snap SnapAt(double t, int segments) const;
};

}  // namespace qp

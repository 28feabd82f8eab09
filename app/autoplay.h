// The harness's built-in player for the tower: looks down the ball's line the way a player
// sees the tower (rays against the ring parts: a solid part is a wall, a see-through trigger
// a plain part) and holds while plain parts are coming, releases before a wall, and presses
// again from the bottom of a bounce once the part under the ball is plain. It only presses and
// releases, through m_press (the app passes the harness's press of the play area); it changes
// no game state itself. The app adds it with --autoplay; SetEnabled switches it. In the bonus
// stage it pours a full cup: one tap once the cup has settled on a full count.
#pragma once
#include <functional>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace qp {

class BallMover;

// What a player sees of the bonus stage's cup: nothing (nullopt) while no stage has ended into
// it; then whether to hold the screen, which is while the cup has stopped taking balls, its
// counter reads 10 or more and no pour has started. Both built-in players tap by it.
std::optional<bool> CupPourPress();

class Autoplay : public eng::Component {
  ENG_COMPONENT(Autoplay)
 public:
  eng::Ref<BallMover> m_ball;
  std::function<void(bool pressed)> m_press;

  // Half the width of the strip under the ball that must be plain, across the ball's line.
  float m_lookWidth = 0.26f;
  // Release when a wall is this many frames of drop (plus the ball's own frame) away.
  float m_releaseFrames = 3.5f;
  // Press only when the part below is at most this far under the ball's bottom.
  float m_pressReach = 0.45f;

  bool IsHolding() const { return m_holding; }
  // Presses let go again within this long count as aborted; after each abort in a row the next
  // press waits a little longer, so a bounce that keeps meeting the gap as a wall turns in gets
  // a new timing against the turning tower instead of repeating forever.
  float m_abortSeconds = 0.25f;
  float m_abortWait = 0.11f;

  enum class Below { Nothing, Plain, Wall, Finish };
  struct Look {
    Below what = Below::Nothing;
    float distance = 0;  // from the ball's bottom to the nearest part under it
  };
  // What lies under the ball's line now: the nearest hit over the strip, a wall if any ray's
  // first hit is a wall within reach of the nearest.
  Look LookDown() const;

  void Update() override;
  void OnDisable() override;

 private:
  void Press(bool down);
  // The bonus stage's tap; true while the cup is what the player is looking at.
  bool PourFullCup();
  bool m_holding = false;
  double m_pressedAt = -1;
  double m_waitUntil = -1;
  int m_aborts = 0;
};

}  // namespace qp

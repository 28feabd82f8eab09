// A built-in player with a person's hands, for the balance report: it reads the tower ahead
// along the way the ball would take through the turning rings, presses when that way breaks a
// ring before any wall and lets go a little before a wall. Each press reaches the game a
// reaction time after the decision; a release planned from far enough ahead comes on time give
// or take the hand's spread, a wall seen late is let go of a reaction time later, a wall close
// behind a press makes it a tap, and now and then a wall goes unseen. It presses and releases
// through m_press, as the perfect reader (Autoplay) does, and changes no game state. The app
// puts it in that player's place with --skill (app/assembly/skill_assembly.h). What it saw is
// traced as `player` events: each ring once it is on screen, fire mode on and off.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace qp {

class BallMover;

struct Skill {
  float reactionSeconds = 0.18f;  // mean delay from a decision to the finger
  float spreadSeconds = 0.04f;    // its standard deviation
  float missRate = 0.02f;         // chance that a wall on the way is not noticed
};

class SkillPlayer : public eng::Component {
  ENG_COMPONENT(SkillPlayer)
 public:
  eng::Ref<BallMover> m_ball;
  eng::Ref<eng::Object> m_core;  // the turning object that holds the rings
  std::function<void(bool pressed)> m_press;
  Skill m_skill;

  // Half the ball's width across the path that must stay clear of walls.
  float m_halfWidth = 0.2f;
  // How far ahead (seconds of drop) the player follows the walls coming, and how long before
  // one it means to let go.
  float m_lookSeconds = 0.45f;
  float m_releaseMargin = 0.05f;
  // A press is made when the gap holds for the finger coming this much early or late.
  float m_pressRoom = 0.03f;

  void Seed(uint32_t seed) { m_random.seed(seed); }
  bool IsHolding() const { return m_holding; }

  // The ball's way down if it dropped from `delay` seconds from now on, read for `within`
  // seconds of drop: when it would meet a wall (seconds of drop), whether a plain part comes
  // first, whether it ends on the finish. Reading stops `pastPlain` seconds past the first
  // plain part, or at a wall first when `pastPlain` < `within` (a press decision needs no more).
  struct Path {
    float wall = 1e9f;
    bool plainFirst = false;
    float plainAt = 0;  // seconds of drop to that plain part
    bool finish = false;
  };
  Path ReadPath(float delay, float within, float pastPlain = 1e9f) const;

  void Update() override;
  void OnDisable() override;

 private:
  float Normal();
  float ReactionTime();
  bool Chance(float p);
  // The finger goes down (or up) at game time `at`; until then the player decides nothing new.
  void Decide(bool down, double at);
  void Press(bool down);
  void ObserveTower();
  void ObserveFire();
  // The bonus stage's tap: a full cup is poured once it has settled.
  bool PourFullCup();
  // The tower's turn in radians per second, as seen from frame to frame.
  void ObserveSpin();

  std::mt19937 m_random{1};
  bool m_holding = false;  // the finger is down
  bool m_intent = false;   // what the player last decided
  bool m_pending = false;  // a decision on its way to the finger
  double m_pendingAt = 0;
  bool m_missedWall = false;  // the current drop is heading into a wall the player did not see
  bool m_fire = false;
  float m_tapSeconds = -1;  // >= 0: the planned release of a tap, after the press
  float m_spin = 0;
  float m_lastYaw = 0;
  bool m_yawKnown = false;
  std::unordered_map<const eng::Object*, eng::Ref<eng::Object>> m_seenRings;
};

}  // namespace qp

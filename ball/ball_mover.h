// Where the ball is: it bounces on the ring below with a fixed sine rhythm while the screen is
// free, and drops at a constant speed while it is held. The rings detect the smashing; a wall
// contact while dropping kills the ball, unless this press has smashed a ring, which gives a
// grace time to let go. Lives on the ball object beside its RigidBody, EffectProc and Ball.
// Game resets it at every level start and continue and forwards every press and release.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "tower/ring_events.h"

namespace eng {
class RigidBody;
}

namespace qp {

class EffectProc;
class Ball;

class BallMover : public eng::Component, public RingBallMover, public FinishBallMover {
  ENG_COMPONENT(BallMover)
 public:
  static constexpr float kBounceHeight = 1.1f;
  static constexpr float kBounceRate = 6.0f;  // radians of the sine per second: one bounce is pi/6 s

  float m_stepSize = 0.3f;
  float m_velocity = 6.0f;
  bool m_moveUp = false;
  bool m_stopped = false;
  bool m_pressed = false;
  bool m_kill = false;
  double m_moveTimeStart = -1;
  double m_wallTime = -1;
  eng::Ref<eng::RigidBody> m_rigBody;
  uint8_t m_playConstraints = 0;  // the body's constraints in play (FallMode frees them; Reset restores)
  eng::Ref<EffectProc> m_fxProc;
  double m_jumpTime = 0;
  double m_lastJump = 0;
  eng::Vec3 m_minPos{0};
  eng::Vec3 LastKillPos{0, 0.3f, 0};  // a fresh mover bounces on the origin, as after Reset()

  // Told once per death (the run controller's onCrash); the scene assembly binds it (a function:
  // Game includes ball/, not the other way, and tests count it).
  std::function<void()> m_onCrash;

  void Reset() { Reset(eng::Vec3(0)); }
  void Reset(const eng::Vec3& vPos);
  void MoveUp(bool move) override;
  void BallWall() override;
  void Kill();
  void FallMode() override;

  // The lowest of the bounce base, the last glide target and the body, per component.
  eng::Vec3 Pos() const;
  eng::Vec3 BounceBase() const { return LastKillPos - eng::Vec3(0, m_stepSize, 0); }
  float MoveTime() const;
  float AntiWallTime() const;
  bool isMoved() const override { return m_moveUp; }
  bool isStopped() const override { return m_stopped; }
  eng::Vec3 GetLastKillPos() const override { return LastKillPos; }
  void SetLastKillPos(const eng::Vec3& pos) override { LastKillPos = pos; }
  bool isKilled() const override { return m_kill; }

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  Ball* GetBall() const;
  void Bounce(double now);
  void GlideTo(const eng::Vec3& p, float seconds);
  eng::Vec3 BodyPosition() const;
  void SetBodyVelocity(const eng::Vec3& v);
};

}  // namespace qp

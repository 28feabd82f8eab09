#include "ball/ball_mover.h"

#include <algorithm>
#include <cmath>

#include "ball/ball.h"
#include "ball/ball_skin.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"

namespace qp {

namespace {
double Now() { return eng::Time::GameTime(); }
}  // namespace

void BallMover::Awake() {
  m_rigBody = GetObject()->GetComponent<eng::RigidBody>();
  if (m_rigBody) m_playConstraints = m_rigBody->Constraints();
  m_fxProc = EffectProc::GetProc(GetObject());
}

Ball* BallMover::GetBall() const { return GetObject()->GetComponent<Ball>(); }

eng::Vec3 BallMover::BodyPosition() const { return m_rigBody ? m_rigBody->Position() : GetTransform().Position(); }

void BallMover::SetBodyVelocity(const eng::Vec3& v) {
  if (m_rigBody) m_rigBody->SetVelocity(v);
}

void BallMover::Reset(const eng::Vec3& vPos) {
  m_moveUp = m_stopped = m_pressed = m_kill = false;
  m_moveTimeStart = m_wallTime = -1;
  m_jumpTime = Now();
  m_minPos = vPos;
  m_lastJump = 0;
  LastKillPos = vPos + eng::Vec3(0, m_stepSize, 0);
  if (m_rigBody) {
    // After a bonus stage the ball was free to roll: back on the tower's line it only drops.
    m_rigBody->SetConstraints(m_playConstraints);
    m_rigBody->SetUseGravity(false);
    m_rigBody->SetVelocity(eng::Vec3(0));
    m_rigBody->SetPosition(eng::Vec3(0));
  } else {
    GetTransform().SetPosition(eng::Vec3(0));
  }
}

// After every physics step and its contact callbacks: the drop speed is ours, not the solver's.
// The solver stops the ball on any solid it meets, also on a wall the rings then ignore (the
// wall of a ring that the same step broke through a plain part), and the ball would hang there
// held. A wall that counts has cleared m_moveUp or killed the ball by now.
void BallMover::FixedUpdate() {
  if (m_kill || m_stopped || !m_pressed || !m_moveUp) return;
  SetBodyVelocity(eng::Vec3(0, -m_velocity, 0));
}

void BallMover::Update() {
  if (m_kill) return;
  const double now = Now();
  if (m_stopped) {
    if (m_pressed && now - m_wallTime > AntiWallTime()) Kill();
    return;
  }
  if (m_pressed) return;
  Bounce(now);
}

// The height is a function of the time since the cycle began, never integrated, so every
// frame rate draws the same bounce.
void BallMover::Bounce(double now) {
  const double t = now - m_jumpTime;
  if (t < 0) return;
  const float s = float(std::sin(kBounceRate * t));
  const eng::Vec3 p = BodyPosition();
  const eng::Vec3 h(p.x, BounceBase().y + kBounceHeight * std::fabs(s), p.z);
  if (m_rigBody)
    m_rigBody->SetPosition(h);
  else
    GetTransform().SetPosition(h);

  // The squash goes on the look, not on the body: a scaled collider would reach into the ring
  // below at the bottom of the bounce and smash it.
  const float k = 0.15f * float(std::sin(2 * kBounceRate * t));
  Ball* ball = GetBall();
  if (ball && ball->m_skin) ball->m_skin->GetTransform().SetLocalScale(eng::Vec3(1 + k, 1 - k, 1 + k));

  if (std::fabs(s) < 0.1f && now - m_lastJump > 0.2) {
    m_lastJump = now;
    Vibro::Light();
    SoundsMan::Play("jump");
    if (ball) ball->onJump();
  }
}

void BallMover::GlideTo(const eng::Vec3& p, float seconds) {
  // The ball never moves sideways, even when the base came from a ring's position.
  const eng::Vec3 body = BodyPosition();
  const eng::Vec3 target(body.x, p.y, body.z);
  if (m_fxProc && !m_fxProc->HasEffects()) m_fxProc->AddEffect(std::make_unique<FxMoveRigidTo>(target, seconds));
}

void BallMover::MoveUp(bool move) {
  // A dead or freely falling ball is not driven: a press would send the debris on down to the
  // next wall, and that wall would kill it again.
  if (m_kill) return;
  m_pressed = move;
  m_stopped = false;
  if (m_moveUp == move) return;
  m_moveUp = move;
  const double now = Now();
  if (move) {
    m_moveTimeStart = now;
    SetBodyVelocity(eng::Vec3(0, -m_velocity, 0));
    if (Ball* ball = GetBall()) ball->KillCounter = 0;
    return;
  }
  m_moveTimeStart = -1;
  SetBodyVelocity(eng::Vec3(0));
  const eng::Vec3 p = BounceBase();
  GlideTo(p, 0.1f);
  m_minPos = p;
  m_jumpTime = now + 0.1;
}

void BallMover::BallWall() {
  // Two wall parts met in one physics step: the first contact has decided already.
  if (m_kill) return;
  SetBodyVelocity(eng::Vec3(0));
  const eng::Vec3 p = BounceBase();
  m_minPos = p;
  GlideTo(p, 0.02f);
  Ball* ball = GetBall();
  if (ball && ball->KillCounter >= 1) {
    const double now = Now();
    m_moveUp = false;
    m_stopped = true;
    m_wallTime = now;
    m_jumpTime = now + 0.02;
    return;
  }
  Kill();
}

void BallMover::Kill() {
  if (m_kill) return;  // a dead ball dies once
  m_kill = true;
  if (m_onCrash) m_onCrash();
  if (Ball* ball = GetBall()) ball->Kill();
  SetBodyVelocity(eng::Vec3(0));
}

void BallMover::FallMode() {
  if (m_rigBody) {
    // Free to fall and roll into the bonus stage.
    m_rigBody->SetConstraints(eng::RigidBody::kFreezeRotation);
    m_rigBody->SetVelocity(eng::Vec3(0, -1, 0));
    m_rigBody->SetUseGravity(true);
  }
  m_kill = true;
}

eng::Vec3 BallMover::Pos() const { return glm::min(glm::min(BounceBase(), m_minPos), BodyPosition()); }

float BallMover::MoveTime() const {
  if (m_moveTimeStart < 0) return -1;
  return float(Now() - m_moveTimeStart);
}

float BallMover::AntiWallTime() const {
  const float x = MoveTime() / 10;
  return x >= 0.1f ? std::min(x, 0.12f) : 0.1f;
}

}  // namespace qp

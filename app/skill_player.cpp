#include "app/skill_player.h"

#include <algorithm>
#include <cmath>

#include "app/autoplay.h"
#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/ball_skin_models.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "tower/figure.h"
#include "tower/finish_line.h"

namespace qp {
namespace {

constexpr float kPi = 3.14159265f;
// Depth of one stretch of the path: each stretch is read at the tower's turn for the moment the
// ball gets there. Half a ring: a wall (0.18 thick) is never stepped over.
constexpr float kStep = 0.14f;
// A press whose wall comes sooner than a reaction time and this much after it is a tap: its
// release is planned with it, since there would be no time to react.
constexpr float kTapMargin = 0.1f;
// Seconds of drop between breaking the first ring and the nearest wall that a press needs.
constexpr float kFlankRoom = 0.03f;
// How far a press decision reads: from the top of a bounce through the next few rings.
constexpr float kPressReach = 0.5f;

eng::LayerMask VisibleLayers() {
  eng::LayerMask mask = eng::Physics::kAllLayers;
  for (int layer = 0; layer < eng::Physics::kMaxLayers; ++layer)
    if (eng::Physics::LayerName(layer) == "KILLED") mask &= ~(1u << layer);
  return mask;
}

float YawOf(const eng::Object& o) {
  const eng::Vec3 right = o.GetTransform().Right();
  return std::atan2(-right.z, right.x);
}

// `p` turned by `angle` radians about the vertical through `axis`.
eng::Vec3 TurnAbout(const eng::Vec3& p, const eng::Vec3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float x = p.x - axis.x, z = p.z - axis.z;
  return {axis.x + x * c + z * s, p.y, axis.z - x * s + z * c};
}

}  // namespace

SkillPlayer::Path SkillPlayer::ReadPath(float delay, float within, float pastPlain) const {
  Path path;
  const BallMover* ball = m_ball.Get();
  const eng::Object* core = m_core.Get();
  if (!ball || !core || ball->m_velocity <= 0) return path;
  eng::Vec3 centre = ball->GetTransform().Position();
  // A bouncing ball is where its rhythm puts it when the finger comes down.
  if (!ball->m_pressed && delay > 0) {
    const double t = eng::Time::GameTime() + delay - ball->m_jumpTime;
    if (t >= 0)
      centre.y = ball->BounceBase().y + BallMover::kBounceHeight * std::abs(std::sin(BallMover::kBounceRate * t));
  }
  const eng::Vec3 axis = core->GetTransform().Position();
  const float bottom = centre.y - kBallRadius;
  const float velocity = ball->m_velocity;
  const float reach = velocity * within;
  const eng::LayerMask mask = VisibleLayers();
  // The bottom of the ball and its widest points across the path: a wall beside the gap meets
  // the ball's side first.
  const float w = m_halfWidth;
  const eng::Vec3 points[] = {{0, -0.005f, 0}, {-w, w, 0}, {w, w, 0}};
  // Walls are read through the plain parts (triggers skipped); the first part of any kind
  // along the bottom tells whether a press would break a ring before it meets a wall.
  bool firstSeen = false;
  for (float depth = 0; depth < reach; depth += kStep) {
    if (firstSeen && path.plainFirst && depth / velocity > path.plainAt + pastPlain) break;
    if (firstSeen && !path.plainFirst && pastPlain < within) break;
    const float turn = -m_spin * (delay + depth / velocity);
    for (const eng::Vec3& p : points) {
      const eng::Vec3 from = TurnAbout(eng::Vec3(centre.x + p.x, bottom + p.y - depth, centre.z), axis, turn);
      eng::RaycastHit hit;
      if (!firstSeen && p.x == 0 && eng::Physics::Raycast(from, eng::Vec3(0, -1, 0), kStep + 0.01f, mask, hit, true) &&
          hit.object && !hit.object->GetComponentInParent<BallMover>()) {
        firstSeen = true;
        path.plainFirst = hit.collider && hit.collider->IsTrigger();
        path.plainAt = (depth + hit.distance) / velocity;
      }
      if (!eng::Physics::Raycast(from, eng::Vec3(0, -1, 0), kStep + 0.01f, mask, hit)) continue;
      if (!hit.object || hit.object->GetComponentInParent<BallMover>()) continue;
      if (hit.object->GetComponentInParent<FinishLine>()) {
        path.finish = true;
        return path;
      }
      path.wall = (depth + hit.distance) / velocity;
      return path;
    }
  }
  return path;
}

float SkillPlayer::Normal() {
  // Box-Muller on the player's own generator, so the tower's random draws stay as they are.
  const double u1 = (double(m_random()) + 1.0) / 4294967297.0;
  const double u2 = double(m_random()) / 4294967296.0;
  return float(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2));
}

float SkillPlayer::ReactionTime() {
  const float r = m_skill.reactionSeconds + m_skill.spreadSeconds * Normal();
  return std::clamp(r, 0.06f, m_skill.reactionSeconds + 4 * m_skill.spreadSeconds);
}

bool SkillPlayer::Chance(float p) { return double(m_random()) / 4294967296.0 < double(p); }

void SkillPlayer::Decide(bool down, double at) {
  m_intent = down;
  m_pending = true;
  m_pendingAt = at;
  if (!down) m_missedWall = false;
}

void SkillPlayer::Press(bool down) {
  if (m_holding == down) return;
  m_holding = down;
  if (m_press) m_press(down);
}

void SkillPlayer::OnDisable() {
  m_pending = false;
  m_intent = false;
  if (m_ball && m_ball->IsActiveAndEnabled())
    Press(false);
  else
    m_holding = false;
}

bool SkillPlayer::PourFullCup() {
  const std::optional<bool> press = CupPourPress();
  if (press) Press(*press);
  return press.has_value();
}

void SkillPlayer::ObserveSpin() {
  const eng::Object* core = m_core.Get();
  const float dt = eng::Time::DeltaTime();
  if (!core || dt <= 0) return;
  const float yaw = YawOf(*core);
  if (m_yawKnown) {
    float d = yaw - m_lastYaw;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    m_spin = d / dt;
  }
  m_lastYaw = yaw;
  m_yawKnown = true;
}

void SkillPlayer::ObserveTower() {
  const eng::Object* core = m_core.Get();
  if (!core) return;
  for (eng::Object* o : core->Children()) {
    if (!o->ActiveInHierarchy()) continue;
    // Keyed by address but held by a Ref: a ring of a new tower may take the address of one
    // destroyed before it, and that one's Ref reads empty.
    eng::Ref<eng::Object>& seen = m_seenRings[o];
    if (seen.Get() == o) continue;
    const Figure* ring = o->GetComponent<Figure>();
    if (!ring || !ring->IsBuilt()) continue;
    seen = o;
    if (!eng::Trace::Enabled()) continue;
    int walls = 0;
    for (const auto& part : ring->m_parts) walls += part && part->IsWall() ? 1 : 0;
    eng::Trace::Emit("player", {{"what", "ring"}, {"parts", int(ring->m_parts.size())}, {"walls", walls}});
  }
}

void SkillPlayer::ObserveFire() {
  const Ball* ball = Ball::Instance();
  const bool fire = ball && ball->IsFireMode();
  if (fire == m_fire) return;
  m_fire = fire;
  if (eng::Trace::Enabled()) eng::Trace::Emit("player", {{"what", "fire"}, {"on", fire}});
}

void SkillPlayer::Update() {
  if (PourFullCup()) return;
  ObserveSpin();
  ObserveTower();
  ObserveFire();
  BallMover* ball = m_ball.Get();
  if (!ball || ball->isKilled() || (m_holding && !ball->m_pressed && !ball->isStopped())) {
    // Dead, fallen into the bonus stage, or put back by a level start or continue.
    m_pending = false;
    m_intent = false;
    m_missedWall = false;
    Press(false);
    return;
  }
  const double now = eng::Time::GameTime();
  if (m_pending) {
    if (now + 1e-9 < m_pendingAt) return;
    m_pending = false;
    Press(m_intent);
    if (m_intent && m_tapSeconds >= 0) {
      // A tap: the release was planned with the press, as one movement of the finger.
      Decide(false, now + m_tapSeconds);
      m_tapSeconds = -1;
      return;
    }
  }
  const float lead = m_skill.reactionSeconds;
  if (m_intent) {
    if (ball->isStopped()) {
      Decide(false, now + ReactionTime());  // the bump on a wall: let go as fast as the hand can
      return;
    }
    if (m_fire || m_missedWall) return;  // a burning ball breaks walls
    // A wall seen far enough ahead is let go of on time, give or take the hand's spread; one
    // that turns up late is let go of a reaction time after it was seen.
    const float wallIn = ReadPath(0, m_lookSeconds).wall;
    if (wallIn > m_lookSeconds) return;
    if (Chance(m_skill.missRate)) {
      m_missedWall = true;
      return;
    }
    const double planned = now + wallIn - m_releaseMargin + m_skill.spreadSeconds * 0.5f * Normal();
    Decide(false, std::max(planned, now + double(ReactionTime())));
    return;
  }
  // The finger will come down a reaction time from now, a little early or late: read the way
  // from each of those moments. How much room a player asks for is the same for everyone; how
  // far the finger strays from it (the spread) is the skill. A press must break a ring before
  // any wall (or land on the finish) from all of them.
  const float spread = m_skill.spreadSeconds;
  const float early = m_pressRoom;
  float wallIn = 1e9f;
  for (const float delay : {lead, lead - early, lead + early}) {
    const Path path = ReadPath(std::max(delay, 0.0f), kPressReach, lead + kTapMargin);
    if (path.finish) continue;
    // The ball's flank must not meet a wall beside the gap before its bottom breaks the ring.
    if (!path.plainFirst || path.wall < path.plainAt + kFlankRoom) return;
    wallIn = std::min(wallIn, path.wall);
  }
  // With a wall close behind the ring it breaks, the player taps: the release comes with the
  // press, a little before the wall, give or take the hand's spread.
  m_tapSeconds =
      wallIn < lead + kTapMargin ? std::max(0.02f, wallIn - m_releaseMargin + 0.5f * spread * Normal()) : -1.0f;
  Decide(true, now + ReactionTime());
}

}  // namespace qp

#include "app/autoplay.h"

#include <algorithm>
#include <vector>

#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/ball_skin_models.h"
#include "bonus/cupp.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "tower/finish_line.h"

namespace qp {

namespace {

eng::LayerMask VisibleLayers() {
  eng::LayerMask mask = eng::Physics::kAllLayers;
  for (int layer = 0; layer < eng::Physics::kMaxLayers; ++layer)
    if (eng::Physics::LayerName(layer) == "KILLED") mask &= ~(1u << layer);
  return mask;
}

}  // namespace

Autoplay::Look Autoplay::LookDown() const {
  Look look;
  if (!m_ball) return look;
  const eng::Vec3 centre = m_ball->GetTransform().Position();
  const float bottom = centre.y - kBallRadius;
  const eng::LayerMask mask = VisibleLayers();
  struct Seen {
    float distance;
    bool wall;
    bool finish;
  };
  std::vector<Seen> seen;
  // Across the line (x) and along it (z) a little, so a part turning in is seen in time.
  const eng::Vec3 offsets[] = {{0, 0, 0}, {-m_lookWidth, 0, 0}, {m_lookWidth, 0, 0}, {0, 0, 0.12f}, {0, 0, -0.12f}};
  for (const eng::Vec3& o : offsets) {
    eng::RaycastHit hit;
    const eng::Vec3 from = eng::Vec3(centre.x, bottom - 0.005f, centre.z) + o;
    if (!eng::Physics::Raycast(from, eng::Vec3(0, -1, 0), 40.0f, mask, hit, true)) continue;
    if (!hit.object || hit.object->GetComponentInParent<BallMover>()) continue;
    const bool finish = hit.object->GetComponentInParent<FinishLine>() != nullptr;
    const bool solid = hit.collider && !hit.collider->IsTrigger();
    seen.push_back({hit.distance, solid && !finish, finish});
  }
  if (seen.empty()) return look;
  float nearest = seen.front().distance;
  for (const Seen& s : seen) nearest = std::min(nearest, s.distance);
  // A wall in the same ring as the nearest part counts, even if another ray found plain first.
  bool wall = false, finish = false;
  for (const Seen& s : seen) {
    if (s.distance > nearest + 0.15f) continue;
    wall = wall || s.wall;
    finish = finish || s.finish;
  }
  look.distance = nearest;
  look.what = wall ? Below::Wall : (finish ? Below::Finish : Below::Plain);
  return look;
}

void Autoplay::Press(bool down) {
  if (m_holding == down) return;
  m_holding = down;
  const double now = eng::Time::GameTime();
  if (down) {
    m_pressedAt = now;
  } else if (m_pressedAt >= 0) {
    m_aborts = now - m_pressedAt < m_abortSeconds ? m_aborts + 1 : 0;
    m_waitUntil = now + m_abortWait * float(m_aborts % 5);
    m_pressedAt = -1;
  }
  if (m_press) m_press(down);
}

void Autoplay::OnDisable() {
  // At scene teardown the ball may already be gone: then there is nothing to let go of.
  if (m_ball && m_ball->IsActiveAndEnabled())
    Press(false);
  else
    m_holding = false;
}

std::optional<bool> CupPourPress() {
  const Cupp* cup = Cupp::Instance();
  if (!cup || !cup->m_finishCalled) return std::nullopt;
  return cup->IsCapFull() && !cup->m_pressed && cup->m_touchTime <= 0;
}

bool Autoplay::PourFullCup() {
  const std::optional<bool> press = CupPourPress();
  if (press) Press(*press);
  return press.has_value();
}

void Autoplay::Update() {
  if (PourFullCup()) return;
  BallMover* ball = m_ball.Get();
  if (!ball || ball->isKilled()) {
    Press(false);
    return;
  }
  // A level start or a continue puts the ball back while the finger may still be down.
  if (m_holding && !ball->m_pressed && !ball->isStopped()) {
    Press(false);
    return;
  }
  if (ball->isStopped()) {
    Press(false);  // on a wall inside the grace time: let go at once
    return;
  }
  const Look look = LookDown();
  const float perFrame = ball->m_velocity * std::max(eng::Time::DeltaTime(), 1.0f / 120.0f);
  if (m_holding) {
    // A burning ball breaks walls; if the fire goes out on the way, the grace time covers it.
    if (ball->GetObject()->GetComponent<Ball>() && ball->GetObject()->GetComponent<Ball>()->IsFireMode()) return;
    if (look.what == Below::Wall && look.distance < perFrame * m_releaseFrames + 0.05f) Press(false);
    return;
  }
  const bool plainBelow = look.what == Below::Plain || look.what == Below::Finish;
  if (plainBelow && look.distance <= m_pressReach && eng::Time::GameTime() >= m_waitUntil) Press(true);
}

}  // namespace qp

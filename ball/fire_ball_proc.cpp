/*
 * Runs a cycle of counting, filling and burning, in which onKillBrick raises the charge and Drain
 * lowers it.
 */
#include "ball/fire_ball_proc.h"

#include <algorithm>

#include "engine/core/time.h"

namespace qp {

void FireBallProc::Reset() {
  m_numKills = 0;
  m_fireFill = 0;
  m_accFire = false;
  m_fire = false;
}

void FireBallProc::onKillBrick() {
  ++m_numKills;
  if (m_numKills > m_killsToStart && !m_fire && !m_accFire) {
    // The ring that starts the filling counts twice.
    m_accFire = true;
    // With the defaults, the sixth ring brings 0.05 here and 0.05 below.
    m_fireFill += m_fillSpeed;
  }
  // Rings smashed while burning stop here, so they cannot prolong the fire.
  if (!m_accFire) return;
  m_fireFill += m_fillSpeed;
  if (m_fireFill >= 1.0f) {
    m_accFire = false;
    m_fire = true;
  }
  m_fireFill = std::clamp(m_fireFill, 0.0f, 1.0f);
}

void FireBallProc::Drain(float dt) {
  if (m_fireFill <= 0) return;
  m_fireFill -= dt * (m_fire ? m_fireSpeed : m_unfillSpeed);
  if (m_fireFill <= 0) {
    m_numKills = 0;
    m_accFire = false;
    m_fire = false;
  }
  m_fireFill = std::clamp(m_fireFill, 0.0f, 1.0f);
}

void FireBallProc::Update() { Drain(eng::Time::DeltaTime()); }

}  // namespace qp

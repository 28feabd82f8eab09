/*
 * Derives the angle from absolute game time instead of adding up steps. A plain stop subtracts a
 * growing amount from that time; a segmented stop makes Update leave the rotation to an effect
 * until Reset.
 */
#include "tower/rotate_spin.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "fx/effects.h"

namespace qp {
namespace {

eng::Quat TurnY(float radians) { return glm::angleAxis(radians, eng::Vec3(0, 1, 0)); }

}  // namespace

void RotateSpin::Update() {
  double t = eng::Time::GameTime();
  if (m_stopTime >= 0) {
    const float dt = eng::Time::DeltaTime();
    // The 20 * dt term gets the growth going from 0. With dt 0.02 the first frame adds 0.4 * 0.02
    // = 0.008; once the factor reaches 1, all of dt is taken out and the angle holds.
    m_stopTime += dt * std::clamp(m_stopTime + 20.0f * dt, 0.0f, 1.0f);
    t -= m_stopTime;
  }
  if (!m_stopByFX) GetTransform().SetRotation(TurnY(static_cast<float>(t) * m_speed));
}

void RotateSpin::Reset() {
  m_stopTime = -1;
  m_stopByFX = false;
  if (auto* proc = GetObject()->GetComponent<EffectProc>()) proc->ClearEffects();
}

void RotateSpin::Stop() {
  if (m_stopTime < 0) m_stopTime = 0;
}

RotateSpin::Snap RotateSpin::SnapAt(double t, int segments) const {
  const float a = 6.2831855f / static_cast<float>(segments);
  const float angle = static_cast<float>(t) * m_speed;
  const int k = static_cast<int>(angle / a);
  // The cast truncates toward zero, so this is the next stop in the turning direction. With 4
  // segments, speed 1 and t = 2, k is 1 and the target 3.14.
  const float target = m_speed >= 0 ? a * static_cast<float>(k + 1) : a * static_cast<float>(k - 1);
  return {target, 2.0f * std::abs(std::abs(angle) - std::abs(target))};
}

void RotateSpin::Stop(int segments) {
  ENG_ASSERT(segments > 0, "RotateSpin::Stop(segments) needs at least one segment");
  if (m_stopTime < 0) m_stopTime = 0;
  m_stopByFX = true;
  const Snap snap = SnapAt(eng::Time::GameTime(), segments);
  EffectProc::GetProc(GetObject())
      ->AddEffect(
          std::make_unique<FxRotateXYZQ>(GetTransform().Rotation(), TurnY(snap.target), false, snap.seconds, true));
}

}  // namespace qp

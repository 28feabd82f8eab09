/*
 * Turns frame durations into whole frames per second and lets a timed repeat count the slow ones
 * until enough have been seen or the window ends; either exit cancels the repeat from inside its
 * own callback.
 */
#include "game/quality_switcher.h"

#include "base/analytics.h"
#include "base/stats.h"
#include "engine/core/time.h"
#include "engine/render/render_quality.h"

namespace qp {

int QualitySwitcher::FpsOf(float frameSeconds) {
  if (!(frameSeconds > 0)) return 0;
  const double fps = 1.0 / double(frameSeconds);
  // The cap comes before the cast because converting a value beyond int's range is undefined.
  return fps >= 2147483647.0 ? 2147483647 : int(fps);
}

// The frame's real duration: a slowed game clock must not look like a slow device.
int QualitySwitcher::CalcFPS() { return FpsOf(eng::Time::UnscaledDeltaTime()); }

void QualitySwitcher::OnEnable() {
  if (m_enabledOnce) return;
  m_enabledOnce = true;
  Stats& stats = Stats::Instance();
  if (stats.GetParamInt(kTestKey, 0) == 0) {
    InvokeRepeating("proc", m_delayTime, kPeriod, [this] { proc(); });
    m_startTime = float(eng::Time::GameTime()) + m_delayTime;
  }
  // Stored as soon as sampling is scheduled, so a run that ends early still counts as tested.
  stats.SetParam(kTestKey, 1);
}

void QualitySwitcher::proc() {
  const int fps = CalcFPS();
  if (fps < m_minFPS) {
    ++m_counterMins;
    if (m_counterMins >= m_numMinimals) {
      eng::RenderQuality::Set(eng::RenderQuality::Get() - 1);
      CancelInvoke("proc");
      Analytics::SendEvent("QUALITY_SWITCH", "dev_model", m_deviceModel, "dev_name", m_deviceName);
    }
  }
  if (float(eng::Time::GameTime()) - m_startTime > m_analyzeTime) CancelInvoke("proc");
}

}  // namespace qp

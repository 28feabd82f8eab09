// The first launch's frame-rate check: from m_delayTime seconds after start, a sample every
// 0.3 s for m_analyzeTime seconds; m_numMinimals samples under m_minFPS lower the rendering
// quality one level (for this run only) and report "QUALITY_SWITCH". The store remembers that
// the check has run ("quality_test"), so later launches never sample. A scene component.
#pragma once
#include <string>

#include "engine/core/component.h"

namespace qp {

class QualitySwitcher : public eng::Component {
  ENG_COMPONENT(QualitySwitcher)
 public:
  float m_delayTime = 4;
  float m_analyzeTime = 12;
  int m_minFPS = 28;
  int m_numMinimals = 10;
  int m_counterMins = 0;
  float m_startTime = 0;
  // The device's texts for the report.
  std::string m_deviceModel;
  std::string m_deviceName;

  static constexpr const char* kTestKey = "quality_test";
  static constexpr float kPeriod = 0.3f;

  void OnEnable() override;
  // One sample.
  void proc();
  // 1 / the current frame's duration, cut toward zero (0 for a zero-length frame).
  static int CalcFPS();
  static int FpsOf(float frameSeconds);
  bool Sampling() const { return IsInvoking("proc"); }

 private:
  bool m_enabledOnce = false;
};

}  // namespace qp

// Figures of one run for --stats: frames, game and wall seconds, simulation milliseconds per
// frame (mean, 99th percentile, max), peak objects and draw calls per frame.
#pragma once
#include <string>
#include <vector>

namespace qp {

class RunStats {
 public:
  void AddFrame(double simulationSeconds, int drawCalls);
  void SetPeakObjects(size_t n) { m_peakObjects = n; }
  void SetQualityLevel(int level) { m_quality = level; }
  // One JSON line.
  std::string ToJson(double gameSeconds, double wallSeconds, bool renderer) const;

 private:
  std::vector<float> m_simMs;
  double m_drawCallsSum = 0;
  size_t m_peakObjects = 0;
  int m_quality = -1;
};

}  // namespace qp

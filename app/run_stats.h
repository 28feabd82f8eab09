// Figures of one run for --stats: frames, game and wall seconds, simulation milliseconds per
// frame (mean, 99th percentile, max), peak objects and draw calls per frame.
#pragma once
#include <string>
#include <vector>

namespace qp {

class RunStats {
 public:
  // Wall and thread-CPU seconds of the frame's simulation (the CPU figure leaves out the time the
  // machine ran other processes, for figures taken on a busy machine).
  void AddFrame(double simulationSeconds, double simulationCpuSeconds, int drawCalls);
  void SetPeakObjects(size_t n) { m_peakObjects = n; }
  void SetQualityLevel(int level) { m_quality = level; }
  // From the program's start (its globals, before main) to the first frame presented.
  void SetFirstFrameSeconds(double s) { m_firstFrameSeconds = s; }
  // One JSON line. Draw calls are counted headless too: the null device takes the calls the
  // renderer would send a GPU.
  std::string ToJson(double gameSeconds, double wallSeconds) const;

 private:
  std::vector<float> m_simMs;
  std::vector<float> m_simCpuMs;
  double m_drawCallsSum = 0;
  int m_drawCallsMax = 0;
  size_t m_peakObjects = 0;
  int m_quality = -1;
  double m_firstFrameSeconds = -1;
};

}  // namespace qp

// Figures of one run for --stats: frames, game and wall seconds, simulation milliseconds per
// frame (mean, 99th percentile, max), peak objects and draw calls per frame. The app adds every
// frame, in every run (the page too), so it keeps a fixed-size histogram per figure, never a
// list of frames: a run of hours holds the same few kilobytes as a run of seconds.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace qp {

// Frame times in milliseconds: exact count, mean and max; the 99th percentile from bins that
// are 1 % wide (from 1 µs to 100 s; shorter times share the first bin, longer the last), so it
// is read within half a percent of the true value.
class FrameTimeSpread {
 public:
  void Add(float ms);
  uint64_t Count() const { return m_count; }
  float Mean() const { return m_count ? float(m_sum / double(m_count)) : 0.0f; }
  float Max() const { return m_max; }
  // The time below which 99 % of the frames (by the nearest rank above) fell.
  float P99() const { return Percentile(0.99); }
  float Percentile(double share) const;

  static constexpr double kLowestMs = 0.001;
  static constexpr double kBinRatio = 1.01;
  static constexpr int kBins = 1852;  // kLowestMs * kBinRatio^kBins just over 100 000 ms

 private:
  std::array<uint32_t, kBins> m_bins{};
  uint64_t m_count = 0;
  double m_sum = 0;
  float m_min = 0, m_max = 0;
};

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
  FrameTimeSpread m_simMs;
  FrameTimeSpread m_simCpuMs;
  double m_drawCallsSum = 0;
  int m_drawCallsMax = 0;
  size_t m_peakObjects = 0;
  int m_quality = -1;
  double m_firstFrameSeconds = -1;
};

}  // namespace qp

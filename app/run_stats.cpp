/*
 * Counts frame times in a logarithmic histogram and writes the run's figures as one JSON line.
 * AddFrame turns seconds into milliseconds and feeds two spreads side by side, wall time and CPU
 * time; ToJson reads both back and changes nothing, so it can be called at any point of a run.
 */
#include "app/run_stats.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/trace.h"

namespace qp {

void FrameTimeSpread::Add(float ms) {
  if (!(ms >= 0)) ms = 0;  // a NaN or a clock that stepped back counts as nothing
  // The bin is the number of 1 % steps above kLowestMs: 16.7 ms gives log(16700) / log(1.01) =
  // 977.2, so bin 977. Shorter times skip the logarithm, which for 0 would be minus infinity and
  // have no int value.
  const double steps = ms > kLowestMs ? std::log(double(ms) / kLowestMs) / std::log(kBinRatio) : 0.0;
  const int bin = std::clamp(int(steps), 0, kBins - 1);
  ++m_bins[size_t(bin)];
  // The first frame sets both bounds; compared with the initial 0, the minimum could never rise.
  m_min = m_count ? std::min(m_min, ms) : ms;
  m_max = m_count ? std::max(m_max, ms) : ms;
  ++m_count;
  m_sum += ms;
}

float FrameTimeSpread::Percentile(double share) const {
  if (m_count == 0) return 0;
  // The frame a sorted list would hold at index floor(count * share), counted from 1.
  const uint64_t rank = std::min(m_count - 1, uint64_t(double(m_count) * share)) + 1;
  // With 150 frames and a share of 0.99 the rank is 149, so the walk stops in the bin of the
  // second slowest frame.
  uint64_t seen = 0;
  int bin = 0;
  for (; bin < kBins; ++bin) {
    seen += m_bins[size_t(bin)];
    if (seen >= rank) break;
  }
  // The middle of the bin (on the log scale), and never outside what was seen.
  const double mid = kLowestMs * std::pow(kBinRatio, bin + 0.5);
  return std::clamp(float(mid), m_min, m_max);
}

void RunStats::AddFrame(double simulationSeconds, double simulationCpuSeconds, int drawCalls) {
  m_simMs.Add(float(simulationSeconds * 1000.0));
  m_simCpuMs.Add(float(simulationCpuSeconds * 1000.0));
  m_drawCallsSum += drawCalls;
  m_drawCallsMax = std::max(m_drawCallsMax, drawCalls);
}

std::string RunStats::ToJson(double gameSeconds, double wallSeconds) const {
  nlohmann::ordered_json j;
  const uint64_t n = m_simMs.Count();
  j["frames"] = n;
  j["game_seconds"] = eng::Trace::Float(float(gameSeconds));
  j["wall_seconds"] = eng::Trace::Float(float(wallSeconds));
  j["sim_ms_mean"] = eng::Trace::Float(m_simMs.Mean());
  j["sim_ms_p99"] = eng::Trace::Float(m_simMs.P99());
  j["sim_ms_max"] = eng::Trace::Float(m_simMs.Max());
  j["sim_cpu_ms_mean"] = eng::Trace::Float(m_simCpuMs.Mean());
  j["sim_cpu_ms_p99"] = eng::Trace::Float(m_simCpuMs.P99());
  j["sim_cpu_ms_max"] = eng::Trace::Float(m_simCpuMs.Max());
  j["peak_objects"] = m_peakObjects;
  // Negative means never set: the key is then left out, as with quality below.
  if (m_firstFrameSeconds >= 0) j["first_frame_ms"] = eng::Trace::Float(float(m_firstFrameSeconds * 1000.0));
  j["draw_calls_per_frame"] = eng::Trace::Float(n ? float(m_drawCallsSum / double(n)) : 0.0f);
  j["draw_calls_max"] = m_drawCallsMax;
  if (m_quality >= 0) j["quality"] = m_quality;
  return j.dump();
}

}  // namespace qp

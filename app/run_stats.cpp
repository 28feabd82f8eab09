#include "app/run_stats.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/trace.h"

namespace qp {

void RunStats::AddFrame(double simulationSeconds, int drawCalls) {
  m_simMs.push_back(float(simulationSeconds * 1000.0));
  m_drawCallsSum += drawCalls;
}

std::string RunStats::ToJson(double gameSeconds, double wallSeconds, bool renderer) const {
  nlohmann::ordered_json j;
  const size_t n = m_simMs.size();
  double sum = 0;
  float peak = 0;
  for (float v : m_simMs) {
    sum += v;
    peak = std::max(peak, v);
  }
  std::vector<float> sorted = m_simMs;
  std::sort(sorted.begin(), sorted.end());
  const float p99 = n ? sorted[std::min(n - 1, size_t(double(n) * 0.99))] : 0.0f;
  j["frames"] = n;
  j["game_seconds"] = eng::Trace::Float(float(gameSeconds));
  j["wall_seconds"] = eng::Trace::Float(float(wallSeconds));
  j["sim_ms_mean"] = eng::Trace::Float(n ? float(sum / double(n)) : 0.0f);
  j["sim_ms_p99"] = eng::Trace::Float(p99);
  j["sim_ms_max"] = eng::Trace::Float(peak);
  j["peak_objects"] = m_peakObjects;
  if (renderer) j["draw_calls_per_frame"] = eng::Trace::Float(n ? float(m_drawCallsSum / double(n)) : 0.0f);
  if (m_quality >= 0) j["quality"] = m_quality;
  return j.dump();
}

}  // namespace qp

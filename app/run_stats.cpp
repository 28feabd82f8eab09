#include "app/run_stats.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/trace.h"

namespace qp {

namespace {

struct Spread {
  float mean = 0, p99 = 0, max = 0;
};

Spread SpreadOf(std::vector<float> v) {
  Spread s;
  if (v.empty()) return s;
  double sum = 0;
  for (float x : v) sum += x;
  std::sort(v.begin(), v.end());
  s.mean = float(sum / double(v.size()));
  s.p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
  s.max = v.back();
  return s;
}

}  // namespace

void RunStats::AddFrame(double simulationSeconds, double simulationCpuSeconds, int drawCalls) {
  m_simMs.push_back(float(simulationSeconds * 1000.0));
  m_simCpuMs.push_back(float(simulationCpuSeconds * 1000.0));
  m_drawCallsSum += drawCalls;
  m_drawCallsMax = std::max(m_drawCallsMax, drawCalls);
}

std::string RunStats::ToJson(double gameSeconds, double wallSeconds) const {
  nlohmann::ordered_json j;
  const size_t n = m_simMs.size();
  const Spread wall = SpreadOf(m_simMs);
  const Spread cpu = SpreadOf(m_simCpuMs);
  j["frames"] = n;
  j["game_seconds"] = eng::Trace::Float(float(gameSeconds));
  j["wall_seconds"] = eng::Trace::Float(float(wallSeconds));
  j["sim_ms_mean"] = eng::Trace::Float(wall.mean);
  j["sim_ms_p99"] = eng::Trace::Float(wall.p99);
  j["sim_ms_max"] = eng::Trace::Float(wall.max);
  j["sim_cpu_ms_mean"] = eng::Trace::Float(cpu.mean);
  j["sim_cpu_ms_p99"] = eng::Trace::Float(cpu.p99);
  j["sim_cpu_ms_max"] = eng::Trace::Float(cpu.max);
  j["peak_objects"] = m_peakObjects;
  if (m_firstFrameSeconds >= 0) j["first_frame_ms"] = eng::Trace::Float(float(m_firstFrameSeconds * 1000.0));
  j["draw_calls_per_frame"] = eng::Trace::Float(n ? float(m_drawCallsSum / double(n)) : 0.0f);
  j["draw_calls_max"] = m_drawCallsMax;
  if (m_quality >= 0) j["quality"] = m_quality;
  return j.dump();
}

}  // namespace qp

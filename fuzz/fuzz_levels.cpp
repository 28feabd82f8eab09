// The "levels" resource reader: any text must give records that build (they can advance the
// sector loop), never a crash.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "tower/road_config.h"
#include "tower/road_settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  qp::RoadSettingsSource source;
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_discarded()) qp::ApplyRoadSettings(doc, "fuzz", source);
  for (int level : {1, 2, 13, 14, 15, 40, 199, 1000}) {
    if (source.m_settings.empty() && source.m_seetingsLoop.empty()) break;
    const qp::RoadSettings& s = source.GetSettings(level);
    if (!qp::CanAdvance(s)) __builtin_trap();
  }
  qp::RoadConfig config;
  config.LoadText(text, "fuzz");
  return 0;
}

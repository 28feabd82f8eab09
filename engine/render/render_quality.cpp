/*
 * Keeps one process-wide quality level and uses it as an index into a constant settings table.
 * Levels passed in are clamped before use, so lookups stay inside the three entries.
 */
#include "engine/render/render_quality.h"

#include <algorithm>

namespace eng {
namespace {

constexpr QualitySettings kLevels[RenderQuality::kCount] = {
    {0.6f, 0, 0.35f},  // Low
    {0.8f, 2, 0.65f},  // Medium
    {1.0f, 4, 1.0f},   // High
};

struct QualityState {
  int level = RenderQuality::High;
  std::function<void(int)> listener;
};

// Built on the first call, so it is ready even for code running during static initialisation.
QualityState& State() {
  static QualityState s;
  return s;
}

int ClampLevel(int level) { return std::clamp(level, 0, RenderQuality::kCount - 1); }

}  // namespace

void RenderQuality::Set(int level) {
  level = ClampLevel(level);
  // Compared after clamping: Set(-1) at Low becomes 0, matches the stored level and calls no
  // listener.
  if (level == State().level) return;
  State().level = level;
  // The level is stored first, so a listener calling Get or Settings sees the new one.
  if (State().listener) State().listener(level);
}

int RenderQuality::Get() { return State().level; }
const QualitySettings& RenderQuality::Settings() { return kLevels[State().level]; }
const QualitySettings& RenderQuality::SettingsOf(int level) { return kLevels[ClampLevel(level)]; }

const char* RenderQuality::Name(int level) {
  static const char* kNames[kCount] = {"low", "medium", "high"};
  return kNames[ClampLevel(level)];
}

void RenderQuality::SetListener(std::function<void(int)> listener) { State().listener = std::move(listener); }

}  // namespace eng

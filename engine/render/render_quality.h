// The rendering quality level of the running process and what each level costs: resolution
// scale of the 3D pass, MSAA samples, share of particles kept. The quality switcher lowers it
// at run time; RenderSystem and ParticleSystem read it every frame. Starts at High.
#pragma once
#include <functional>

namespace eng {

struct QualitySettings {
  float resolutionScale;     // 3D pass size ÷ drawable size
  int msaaSamples;           // 0 = off
  float particleMultiplier;  // × each system's max particles
};

class RenderQuality {
 public:
  enum Level { Low = 0, Medium = 1, High = 2 };
  static constexpr int kCount = 3;

  // Clamped to [Low, High], so "one lower" at Low stays Low. Calls the listener on a change.
  static void Set(int level);
  static int Get();
  static int Count() { return kCount; }
  static const QualitySettings& Settings();             // of the current level
  static const QualitySettings& SettingsOf(int level);  // clamped
  static const char* Name(int level);
  // One listener (the harness traces "quality" events); empty to remove.
  static void SetListener(std::function<void(int level)> listener);
};

}  // namespace eng

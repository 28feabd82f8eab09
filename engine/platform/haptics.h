// The haptic-feedback service: light, medium and heavy impact taps and a global enable flag.
// Game code taps through Haptics::Instance(); the app may install a device implementation,
// else the built-in NullHaptics (desktops have no motor) takes the taps. Every tap that is
// made while enabled is also reported to the observer, which the harness traces.
#pragma once
#include <array>
#include <functional>

namespace eng {

enum class HapticKind { Light, Medium, Heavy };
const char* HapticKindName(HapticKind kind);  // "light", "medium", "heavy"

class Haptics {
 public:
  using Observer = std::function<void(HapticKind)>;
  virtual ~Haptics() = default;

  // The installed service, or the built-in null one.
  static Haptics& Instance();
  // Null puts the built-in one back; the caller keeps ownership and uninstalls before deleting.
  static void Install(Haptics* haptics);

  void Light() { Tap(HapticKind::Light); }
  void Medium() { Tap(HapticKind::Medium); }
  void Heavy() { Tap(HapticKind::Heavy); }
  void Tap(HapticKind kind);

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool Enabled() const { return m_enabled; }
  void SetObserver(Observer observer) { m_observer = std::move(observer); }

 protected:
  // Only called while enabled.
  virtual void Vibrate(HapticKind kind) = 0;

 private:
  bool m_enabled = true;
  Observer m_observer;
};

// No motor: counts the taps it was asked for.
class NullHaptics : public Haptics {
 public:
  int TapCount(HapticKind kind) const { return m_counts[size_t(kind)]; }

 protected:
  void Vibrate(HapticKind kind) override { ++m_counts[size_t(kind)]; }

 private:
  std::array<int, 3> m_counts{};
};

}  // namespace eng

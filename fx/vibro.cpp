#include "fx/vibro.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/haptics.h"

namespace qp {
namespace {

void TapKind(int index, eng::HapticKind kind) {
  if (!Vibro::IntCalc(index)) return;
  eng::Haptics& haptics = eng::Haptics::Instance();
  if (!haptics.Enabled()) return;
  haptics.Tap(kind);
  eng::Trace::Emit("haptic", {{"kind", eng::HapticKindName(kind)}});
}

}  // namespace

void Vibro::Light() { TapKind(0, eng::HapticKind::Light); }
void Vibro::Medium() { TapKind(1, eng::HapticKind::Medium); }
void Vibro::Heavy() { TapKind(2, eng::HapticKind::Heavy); }

void Vibro::Tap(int mode) {
  switch (mode) {
    case 0:
      Light();
      break;
    case 1:
      Medium();
      break;
    case 2:
      Heavy();
      break;
    default:
      break;
  }
}

void Vibro::Mute(bool mute) { eng::Haptics::Instance().SetEnabled(!mute); }
bool Vibro::Muted() { return !eng::Haptics::Instance().Enabled(); }

bool Vibro::IntCalc(int i) {
  ENG_ASSERT(i >= 0 && i < int(_time.size()), "Vibro::IntCalc takes a kind index 0..8 (0 light, 1 medium, 2 heavy)");
  // Game time: taps belong to play, so a slowed or stopped game clock thins them with it.
  // The slack keeps three frames of 1/60 from missing 0.05 s by a rounding hair.
  const double now = eng::Time::GameTime();
  if (now - _time[size_t(i)] + 1e-6 < _interval) return false;
  _time[size_t(i)] = now;
  return true;
}

void Vibro::ResetLimiter() { _time.fill(kNever); }

}  // namespace qp

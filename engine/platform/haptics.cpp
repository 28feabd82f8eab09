/*
 * Sends taps to the installed service or a lazily created built-in one. The enable flag and
 * observer belong to each instance, so installing another service brings its own.
 */
#include "engine/platform/haptics.h"

namespace eng {
namespace {

NullHaptics& BuiltIn() {
  static NullHaptics haptics;
  return haptics;
}

Haptics* g_installed = nullptr;

}  // namespace

const char* HapticKindName(HapticKind kind) {
  switch (kind) {
    case HapticKind::Light:
      return "light";
    case HapticKind::Medium:
      return "medium";
    case HapticKind::Heavy:
      return "heavy";
  }
  // Reached only by a value outside the enum.
  return "light";
}

Haptics& Haptics::Instance() { return g_installed ? *g_installed : BuiltIn(); }

void Haptics::Install(Haptics* haptics) { g_installed = haptics; }

void Haptics::Tap(HapticKind kind) {
  if (!m_enabled) return;
  // The motor goes first, then the observer.
  Vibrate(kind);
  if (m_observer) m_observer(kind);
}

}  // namespace eng

// The browser build's platform services that the page's entry point installs: vibration
// through navigator.vibrate, and the data folder that the page keeps in IndexedDB (mounted
// and loaded before main by web/pre.js). Defined in the web_*.cpp files of the browser build.
#pragma once
#include "engine/platform/haptics.h"

namespace eng {

// Short pulses of the phone's motor; silently nothing where the browser has no vibration, and
// before the person's first gesture on the page (browsers refuse those and log an error).
class VibrationHaptics final : public Haptics {
 protected:
  void Vibrate(HapticKind kind) override;
};

// Writes the data folder back to IndexedDB. Requests that come while a write runs are folded
// into one more write after it, so the last state always lands.
void PersistDataFolder();

}  // namespace eng

// Vibration and the persisted data folder, through the page's JavaScript.
#include <emscripten/emscripten.h>

#include "engine/platform/browser_services.h"

// navigator.vibrate exists on most phones' browsers and on no desktop Safari; pulses in ms.
// Browsers refuse (and log an error for) vibration before the person has touched the page, so
// until the page has seen a gesture (web/pre.js notes the first touch's end, click or key) a
// pulse is dropped.
// The JavaScript inside is not C++: clang-format would split its !== in two.
// clang-format off
EM_JS(void, qp_vibrate, (int ms), {
  if (typeof navigator !== "undefined" && navigator.vibrate && Module["qpUserGestured"]) navigator.vibrate(ms);
});
// clang-format on

// web/pre.js owns the mount and the write-back (it coalesces overlapping writes).
EM_JS(void, qp_persist_data, (), {
  if (Module["qpPersistData"]) Module["qpPersistData"]();
});

namespace eng {

void VibrationHaptics::Vibrate(HapticKind kind) {
  switch (kind) {
    case HapticKind::Light:
      qp_vibrate(10);
      break;
    case HapticKind::Medium:
      qp_vibrate(20);
      break;
    case HapticKind::Heavy:
      qp_vibrate(40);
      break;
  }
}

void PersistDataFolder() { qp_persist_data(); }

}  // namespace eng

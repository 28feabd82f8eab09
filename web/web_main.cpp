// The page's entry point: installs the browser's platform services (vibration, the data
// folder written back to IndexedDB after every store commit), hands the game's observable
// events to the page (web/pre.js keeps them for the read-only window.quarrypop), then runs the
// game as the desktop does. Its arguments (data and content folders) come from web/pre.js.
#include <emscripten/emscripten.h>

#include "app/app_main.h"
#include "engine/core/trace.h"
#include "engine/platform/browser_services.h"
#include "engine/services/store.h"

EM_JS(void, qp_page_event, (const char* line), {
  if (Module["qpEvent"]) Module["qpEvent"](UTF8ToString(line));
});

int main(int argc, char** argv) {
  static eng::VibrationHaptics haptics;
  eng::Haptics::Install(&haptics);
  eng::KeyValueStore::SetCommitHook([] { eng::PersistDataFolder(); });
  eng::Trace::SetWriter([](const std::string& line) { qp_page_event(line.c_str()); });
  return qp::AppMain(argc, argv);
}

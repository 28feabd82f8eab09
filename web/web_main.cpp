// The page's entry point: installs the browser's platform services (vibration, the data
// folder written back to IndexedDB after every store commit), hands the game's observable
// events to the page (web/pre.js keeps them for the read-only window.quarrypop), then runs the
// game as the desktop does, once the files of the player's language are in (web/language_files.h).
// Its arguments (data and content folders) come from web/pre.js. The page may also ask which
// buttons can be tapped (for tests that tap like a person), which texts are shown, what
// progress the game holds, what is drawn where, where the text layout may end a line and how
// much memory it holds.
#include <emscripten/emscripten.h>
#include <malloc.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/app_main.h"
#include "app/ui_dump.h"
#include "base/stats.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/browser_services.h"
#include "engine/services/store.h"
#include "engine/ui/line_breaks.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"
#include "web/language_files.h"

EM_JS(void, qp_page_event, (const char* line), {
  if (Module["qpEvent"]) Module["qpEvent"](UTF8ToString(line));
});

// The text with "|" after each code point a line may end after, as the native tests mark it
// ("one |two"), so the page's breaks can be compared with the native build's.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_line_breaks(const char* utf8) {
  static std::string text;
  std::vector<char32_t> cps;
  eng::DecodeUtf8(utf8, cps);
  const std::vector<eng::LineBreak> breaks = eng::FindLineBreaks(cps.data(), cps.size());
  text.clear();
  for (size_t i = 0; i < cps.size(); ++i) {
    if (breaks[i] != eng::LineBreak::None) text += '|';
    eng::AppendUtf8(cps[i], text);
  }
  return text.c_str();
}

// The buttons a person could tap now (shown, clickable, on top at their centre), with their
// handler names and centres in drawable pixels, as a JSON array. It only looks.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_tappable_buttons() {
  static std::string text;
  nlohmann::json list = nlohmann::json::array();
  eng::UISystem* ui = eng::UISystem::Instance();
  for (eng::UISelectable* s : eng::UISelectable::All()) {
    if (!s->IsShownAndClickable()) continue;
    auto* rect = s->GetObject()->GetComponent<eng::RectTransform>();
    if (!rect) continue;
    const eng::Vec2 centre = rect->ScreenRect().Center();
    if (ui && ui->HitTest(centre).selectable != s) continue;
    list.push_back({{"handler", s->Handler()}, {"arg", s->HandlerArg()}, {"x", centre.x}, {"y", centre.y}});
  }
  text = list.dump();
  return text.c_str();
}

// The texts drawn now, with their screens and widget names, as a JSON array. It only looks.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_shown_texts() {
  static std::string text;
  text = qp::ShownTexts().dump();
  return text.c_str();
}

// What is drawn now, as the harness's dump_ui reports it: texts, buttons and images with their
// screens, names and boxes in drawable pixels, as a JSON array. It only looks.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_ui_boxes() {
  static std::string text;
  text = qp::UiBoxes().dump();
  return text.c_str();
}

// What the game keeps between launches, as the game reads it, as a JSON object; "null" until
// the progress is loaded. It only looks.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_progress() {
  static std::string text;
  if (!qp::Stats::IsInitialized()) return "null";
  const qp::Stats& stats = qp::Stats::Instance();
  text = nlohmann::json{{"level", stats.level()},     {"levelDigg", stats.levelDigg()},
                        {"attempt", stats.attempt()}, {"bestScores", stats.bestScores()},
                        {"coins", stats.coins()},     {"cupBalls", stats.cupBalls()},
                        {"skin", stats.skin()}}
             .dump();
  return text.c_str();
}

// The program's memory as JSON, with the game time it was read at: the WebAssembly memory the page holds (it never
// shrinks), the top of the heap within it (the most the allocator has ever asked for) and what the allocator has handed
// out and holds free now. It only looks.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qp_memory() {
  static std::string text;
  const struct mallinfo info = mallinfo();
  text = nlohmann::json{{"gameSeconds", eng::Time::GameTime()},
                        {"memoryBytes", size_t(__builtin_wasm_memory_size(0)) * 65536},
                        {"heapTopBytes", reinterpret_cast<uintptr_t>(sbrk(0))},
                        {"inUseBytes", size_t(info.uordblks)},
                        {"freeBytes", size_t(info.fordblks)}}
             .dump();
  return text.c_str();
}

int main(int argc, char** argv) {
  static eng::VibrationHaptics haptics;
  eng::Haptics::Install(&haptics);
  eng::KeyValueStore::SetCommitHook([] { eng::PersistDataFolder(); });
  eng::Trace::SetWriter([](const std::string& line) { qp_page_event(line.c_str()); });
  return qp::web::RunWithLanguageFiles(argc, argv, &qp::AppMain);
}

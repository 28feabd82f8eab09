#include "web/language_files.h"

#include <emscripten/emscripten.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/file_text.h"
#include "engine/platform/device_info.h"

// Fetches each named file (a path under the folder; the page maps it to its address,
// Module.qpFileUrl) into the folder, then calls qp_language_files_arrived. A failed fetch
// leaves its file out with a warning: the game starts without that font or translation.
// The JavaScript inside is not C++: clang-format would split its !== in two.
// clang-format off
EM_JS(void, qp_fetch_language_files, (const char* folder, const char* names), {
  var dir = UTF8ToString(folder);
  var list = JSON.parse(UTF8ToString(names));
  var urlOf = Module["qpFileUrl"] || function(name) { return name; };
  // The loading bar waits for these too (web/shell.html's qpLoading), counting their bytes.
  var loading = Module["qpLoading"];
  if (loading) list.forEach(function(name) { loading.want(name); });
  Promise
      .all(list.map(function(name) {
        return fetch(urlOf(name))
            .then(function(r) {
              if (!r.ok) throw new Error("HTTP " + r.status);
              return (loading ? loading.counted(name, r) : r).arrayBuffer();
            })
            .then(function(bytes) {
              var path = dir + "/" + name;
              FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
              FS.writeFile(path, new Uint8Array(bytes));
            })
            .catch(function(err) {
              console.warn("quarrypop: " + name + " could not be loaded; the game starts without it:",
                           err.message || err);
            })
            .then(function() {
              if (loading) loading.done(name);
            });
      }))
      .then(function() {
        // The game leaves its caller by Emscripten's "unwind" once its frames are scheduled.
        try {
          Module["_qp_language_files_arrived"]();
        } catch (e) {
          if (e !== "unwind") throw e;
        }
      });
});
// clang-format on

namespace qp::web {
namespace {

namespace fs = std::filesystem;

constexpr const char* kContent = "/content";
constexpr const char* kFonts = "/content/fonts";

struct Pending {
  int argc = 0;
  char** argv = nullptr;
  GameMain game = nullptr;
} g_pending;

nlohmann::json ReadJson(const fs::path& path) {
  const std::optional<std::string> text = eng::ReadFileText(path.string());
  if (!text) return nullptr;
  return nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
}

// The language the game will read: the browser's, unless the address gave one (--lang).
eng::SystemLanguage PlayerLanguage(int argc, char** argv) {
  eng::DeviceInfo& device = eng::DeviceInfo::Instance();
  device.LoadFromEnvironment();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--lang") device.ApplyOption("--lang", argv[i + 1]);
  return device.Language();
}

// Keeps in fonts.json only the entries that have a font file here, so the font library does
// not report the fonts this player never downloads as missing.
void KeepPresentFonts(const fs::path& folder) {
  const fs::path list = fs::path(kContent) / "fonts.json";
  nlohmann::json doc = ReadJson(list);
  if (!doc.is_object() || !doc.contains("chain") || !doc["chain"].is_array()) return;
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& entry : doc["chain"]) {
    bool present = false;
    if (entry.is_object() && entry.contains("files") && entry["files"].is_array())
      for (const auto& file : entry["files"])
        if (file.is_string() && fs::is_regular_file(folder / file.get<std::string>())) present = true;
    if (present) kept.push_back(entry);
  }
  doc["chain"] = std::move(kept);
  eng::WriteFileText(list.string(), doc.dump());
}

int RunGame() {
  KeepPresentFonts(kFonts);
  return g_pending.game(g_pending.argc, g_pending.argv);
}

}  // namespace

int RunWithLanguageFiles(int argc, char** argv, GameMain game) {
  g_pending = {argc, argv, game};
  const nlohmann::json table = ReadJson(fs::path(kContent) / "language-files.json");
  if (!table.is_object()) return game(argc, argv);
  const std::string language = eng::LanguageName(PlayerLanguage(argc, argv));
  nlohmann::json wanted = nlohmann::json::array();
  const nlohmann::json languages = table.value("languages", nlohmann::json::object());
  if (languages.contains(language) && languages[language].is_array())
    for (const auto& name : languages[language])
      if (name.is_string() && !fs::is_regular_file(fs::path(kContent) / name.get<std::string>()))
        wanted.push_back(name);
  if (wanted.empty()) return RunGame();
  qp_fetch_language_files(kContent, wanted.dump().c_str());
  emscripten_exit_with_live_runtime();
  return 0;
}

}  // namespace qp::web

extern "C" EMSCRIPTEN_KEEPALIVE void qp_language_files_arrived() { qp::web::RunGame(); }

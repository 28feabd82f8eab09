// The harness script: timed actions, one JSON object a line, sorted by "at" (game seconds).
// ReadScript rejects the whole file on the first malformed line, naming its number.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qp {

struct ScriptAction {
  enum class Kind { Press, Click, Ads, Clock, Network, Autoplay, Quit, Touch, DumpUi, Screenshot, Draw } kind;
  double at = 0;
  bool flag = false;                  // press, network, autoplay, dump_ui
  std::string text;                   // click target, ads spec, screenshot file
  std::optional<nlohmann::json> arg;  // click argument (int or bool)
  double seconds = 0;                 // clock shift
  float x = 0, y = 0;                 // touch point, screen pixels from the top left
  int line = 0;
};

// The "touch" action (script_touch.cpp): "x" and "y" belong to a finger going down.
bool ParseTouch(const nlohmann::json& j, ScriptAction& a, std::string& why);

bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error);
bool ReadScript(const std::string& path, std::vector<ScriptAction>& out, std::string& error);

}  // namespace qp

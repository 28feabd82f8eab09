// The harness script: timed actions, one JSON object a line, sorted by "at" (game seconds).
// ReadScript rejects the whole file on the first malformed line, naming its number.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qp {

struct ScriptAction {
  enum class Kind { Press, Click, Ads, Clock, Network, Autoplay, Quit } kind;
  double at = 0;
  bool flag = false;             // press, network, autoplay
  std::string text;              // click target, ads spec
  std::optional<nlohmann::json> arg;  // click argument (int or bool)
  double seconds = 0;            // clock shift
  int line = 0;
};

bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error);
bool ReadScript(const std::string& path, std::vector<ScriptAction>& out, std::string& error);

}  // namespace qp

/*
 * Turns the text of a harness script into a list of actions in the order they fall due. ReadScript
 * loads the file and hands its text to ParseScript, which cuts it into lines and has ParseLine
 * check and fill one action from each. The first bad line ends the work with an empty list and an
 * error; the sort by time comes only after every line has passed.
 */
#include "app/script.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/core/file_text.h"

namespace qp {

bool IsValidAdsSpec(const std::string& spec, std::string& error);  // options.cpp

namespace {

// `why` must come in empty, because the "ads" branch takes any text in it for the validator's
// reason. On false, `a` may be half filled.
bool ParseLine(const nlohmann::json& j, ScriptAction& a, std::string& why) {
  if (!j.is_object()) {
    why = "not a JSON object";
    return false;
  }
  auto at = j.find("at");
  if (at == j.end() || !at->is_number() || at->get<double>() < 0) {
    why = "needs \"at\": a number of seconds >= 0";
    return false;
  }
  a.at = at->get<double>();
  int actions = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const auto& v = it.value();
    if (k == "at") continue;
    if (k == "arg") {
      if (!v.is_number_integer() && !v.is_boolean()) {
        why = "\"arg\" must be an int or a bool";
        return false;
      }
      // Kept before the action is known: the JSON object hands out its keys in sorted order, so
      // "arg" comes ahead of "click". That is why its owner is checked after the loop.
      a.arg = v;
      continue;
    }
    if (k == "x" || k == "y") continue;  // read with "touch"
    ++actions;
    if (k == "press" || k == "network" || k == "autoplay" || k == "quit" || k == "dump_ui" || k == "draw") {
      if (!v.is_boolean()) {
        why = "\"" + k + "\" must be true or false";
        return false;
      }
      a.flag = v.get<bool>();
      // Quit is the fall-through, so a new true/false key needs its own arm here as well as in the
      // test above, or it would quit the run.
      a.kind = k == "press"      ? ScriptAction::Kind::Press
               : k == "network"  ? ScriptAction::Kind::Network
               : k == "autoplay" ? ScriptAction::Kind::Autoplay
               : k == "dump_ui"  ? ScriptAction::Kind::DumpUi
               : k == "draw"     ? ScriptAction::Kind::Draw
                                 : ScriptAction::Kind::Quit;
    } else if (k == "touch") {
      // Takes the whole object, not just `v`, since the point sits in the sibling keys "x" and
      // "y".
      if (!ParseTouch(j, a, why)) return false;
    } else if (k == "click") {
      if (!v.is_string() || v.get<std::string>().find('.') == std::string::npos) {
        why = "\"click\" must be \"Class.handler\"";
        return false;
      }
      a.kind = ScriptAction::Kind::Click;
      a.text = v.get<std::string>();
    } else if (k == "ads") {
      if (!v.is_string() || !IsValidAdsSpec(v.get<std::string>(), why)) {
        // A value that is not a string never reaches the validator, which leaves `why` empty.
        if (why.empty()) why = "\"ads\" must be a string";
        return false;
      }
      a.kind = ScriptAction::Kind::Ads;
      a.text = v.get<std::string>();
    } else if (k == "screenshot") {
      if (!v.is_string() || v.get<std::string>().empty()) {
        why = "\"screenshot\" must be a file name";
        return false;
      }
      a.kind = ScriptAction::Kind::Screenshot;
      a.text = v.get<std::string>();
    } else if (k == "clock") {
      if (!v.is_number()) {
        why = "\"clock\" must be a number of seconds";
        return false;
      }
      a.kind = ScriptAction::Kind::Clock;
      a.seconds = v.get<double>();
    } else {
      why = "unknown action \"" + k + "\"";
      return false;
    }
  }
  // {"at":2} counts 0 and {"at":2,"press":true,"quit":true} counts 2; without this check the first
  // would pass as a Press with flag false, and in the second the later key would win.
  if (actions != 1) {
    why = "needs exactly one action besides \"at\"";
    return false;
  }
  if (a.arg && a.kind != ScriptAction::Kind::Click) {
    why = "\"arg\" belongs to a click";
    return false;
  }
  if ((j.contains("x") || j.contains("y")) && a.kind != ScriptAction::Kind::Touch) {
    why = "\"x\" and \"y\" belong to a touch";
    return false;
  }
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error) {
  out.clear();
  int number = 0;
  // Lines end at \n; a \r before it is blank space to JSON, and the last line needs no \n.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    // Steps past the newline. On a last line without one this lands beyond the text's size, which
    // ends the loop.
    start = end + 1;
    // Blank lines are counted too, so the number in an error matches the line in the file.
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    ScriptAction a{};
    std::string why;
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, and the
    // reason set for it keeps ParseLine from running.
    nlohmann::json j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) why = "not valid JSON";
    if (!why.empty() || !ParseLine(j, a, why)) {
      error = "script line " + std::to_string(number) + ": " + why;
      out.clear();  // nothing half-read reaches a caller
      return false;
    }
    a.line = number;
    out.push_back(std::move(a));
  }
  std::stable_sort(out.begin(), out.end(), [](const ScriptAction& x, const ScriptAction& y) { return x.at < y.at; });
  return true;
}

// When the file cannot be read, `out` keeps what it held, as only ParseScript clears it.
bool ReadScript(const std::string& path, std::vector<ScriptAction>& out, std::string& error) {
  const std::optional<std::string> text = eng::ReadFileText(path);
  if (!text) {
    error = "cannot read script " + path;
    return false;
  }
  return ParseScript(*text, out, error);
}

}  // namespace qp

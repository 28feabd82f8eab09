#include "app/script.h"

namespace qp {

// {"touch":true,"x":540,"y":1200} puts a finger down at that point; {"touch":false} lifts it
// where it went down, so a lift never carries a point of its own.
bool ParseTouch(const nlohmann::json& j, ScriptAction& a, std::string& why) {
  const auto& v = j.at("touch");
  if (!v.is_boolean()) {
    why = "\"touch\" must be true or false";
    return false;
  }
  a.kind = ScriptAction::Kind::Touch;
  a.flag = v.get<bool>();
  const auto x = j.find("x"), y = j.find("y");
  if (!a.flag) {
    if (x != j.end() || y != j.end()) {
      why = "a lifted touch takes no \"x\" or \"y\"";
      return false;
    }
    return true;
  }
  if (x == j.end() || y == j.end() || !x->is_number() || !y->is_number()) {
    why = "\"touch\": true needs \"x\" and \"y\", numbers of screen pixels";
    return false;
  }
  a.x = x->get<float>();
  a.y = y->get<float>();
  return true;
}

}  // namespace qp

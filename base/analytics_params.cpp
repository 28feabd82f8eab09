/*
 * Turns typed parameters into text or JSON, branching on the type each value holds. FireBaseMan
 * reads numbers back out of the text form, so a change of spelling here can change the type it
 * delivers.
 */
#include "base/analytics_params.h"

#include <charconv>
#include <cmath>

#include "engine/core/trace.h"

namespace qp {

const ParamValue* Params::Find(std::string_view name) const {
  // The first of several equal names wins. The pointer is into the entry list, so a later Add may
  // invalidate it.
  for (const auto& [key, value] : m_entries)
    if (key == name) return &value;
  return nullptr;
}

namespace {

std::string FloatText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  // Writes no terminating zero, so the string's length comes from res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string ParamText(const ParamValue& value) {
  struct Visitor {
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return FloatText(v); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, value);
}

nlohmann::ordered_json ParamsToJson(const Params& params) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : params) {
    // Assigning by key means a repeated name keeps its first position but takes the last value.
    if (const int* i = std::get_if<int>(&value))
      out[key] = *i;
    else if (const float* f = std::get_if<float>(&value))
      out[key] = eng::Trace::Float(*f);
    else if (const bool* b = std::get_if<bool>(&value))
      out[key] = *b;
    else
      out[key] = std::get<std::string>(value);
  }
  return out;
}

}  // namespace qp

/*
 * Builds trace lines as JSON text and hands them to the writer, stamped with game time.
 */
#include "engine/core/trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/time.h"

namespace eng {

nlohmann::ordered_json Trace::Float(float v) {
  // JSON has no NaN or infinity, so they become null.
  if (!std::isfinite(v)) return nullptr;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  // Reparsing the short text gives the double nearest 0.1; widening 0.1f directly would keep its
  // float error.
  return nlohmann::ordered_json(std::strtod(std::string(buf, res.ptr).c_str(), nullptr));
}

std::string Trace::Format(double t, std::string_view ev, const Fields& fields) {
  char head[64];
  std::snprintf(head, sizeof head, "{\"t\":%.3f,\"ev\":", t);
  std::string line = head;
  line += nlohmann::ordered_json(std::string(ev)).dump();
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      line += ',';
      line += nlohmann::ordered_json(it.key()).dump();
      line += ':';
      // Invalid UTF-8 in a value is replaced instead of throwing.
      line += it.value().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
  }
  line += '}';
  return line;
}

void Trace::Emit(std::string_view ev, const Fields& fields) {
  if (!s_writer) return;
  s_writer(Format(Time::GameTime(), ev, fields));
}

}  // namespace eng

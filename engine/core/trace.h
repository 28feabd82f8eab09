// The observable-event trace of the harness: one JSON object a line, "t" (game time) and "ev"
// first, then the event's fields in insertion order. Any module may emit; the app decides where
// the lines go (nowhere by default). Floats keep a fraction in the output (3.0, not 3).
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

class Trace {
 public:
  using Fields = nlohmann::ordered_json;  // an object; insertion order is kept
  using Writer = std::function<void(const std::string& line)>;

  static bool Enabled() { return s_writer != nullptr; }
  static void SetWriter(Writer writer) { s_writer = std::move(writer); }
  // Writes {"t":<game time>,"ev":ev, ...fields}. Does nothing while no writer is set.
  static void Emit(std::string_view ev, const Fields& fields = Fields::object());
  // A float as the JSON number of its shortest decimal form (0.1f -> 0.1, not 0.100000001).
  static nlohmann::ordered_json Float(float v);
  // The line Emit would write (for tests).
  static std::string Format(double t, std::string_view ev, const Fields& fields);

 private:
  static inline Writer s_writer;
};

}  // namespace eng

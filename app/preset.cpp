/*
 * Loads a JSON object from a file into the key-value store. One pass over the parsed keys checks
 * their types and ranges, and a second pass writes them; failures come back as false with a
 * reason.
 */
#include "app/preset.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/file_text.h"

namespace qp {

bool ApplyPreset(const std::string& path, eng::KeyValueStore& store, std::string& error) {
  const std::optional<std::string> text = eng::ReadFileText(path);
  if (!text) {
    error = "cannot read preset " + path;
    return false;
  }
  // The false argument makes bad JSON come back as a discarded value instead of an exception.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "preset " + path + " is not a JSON object";
    return false;
  }
  // Check everything first so a bad preset writes nothing.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    if (v.is_number_integer()) {
      const auto n = v.get<long long>();
      // Integers are stored as int32_t: 2147483647 passes, 3000000000 is refused.
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
        error = "preset key '" + it.key() + "': integer out of 32-bit range";
        return false;
      }
    } else if (!v.is_number_float() && !v.is_string()) {
      error = "preset key '" + it.key() + "': only integers, numbers and strings can be stored";
      return false;
    }
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    bool ok;
    // The way a number is written picks its stored type: 5 becomes an int32_t, 5.0 a float.
    if (v.is_number_integer())
      ok = store.Set(it.key(), int32_t(v.get<long long>()));
    else if (v.is_number_float())
      ok = store.Set(it.key(), float(v.get<double>()));
    else
      ok = store.Set(it.key(), v.get<std::string>());
    // Keys written before a refusal stay in the store.
    if (!ok) {
      error = "preset key '" + it.key() + "': the store refused the write";
      return false;
    }
  }
  return true;
}

}  // namespace qp

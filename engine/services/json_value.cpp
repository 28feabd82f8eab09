/*
 * Converts a JSON value to an int, float, bool or string, or to nothing when it does not fit. Each
 * JsonAs function picks a route by the value's stored kind, and the numeric ones send text through
 * Trim and a parser that must consume all of it. Ranges are checked before narrowing, because
 * casting an out-of-range floating value is undefined. The functions keep no state.
 */
#include "engine/services/json_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace eng {
namespace {

// Blank text has to return early, since substr throws when its start is npos.
std::string_view Trim(std::string_view text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The whole text as one finite decimal number, or nothing ("1e3" yes; "12abc", "nan", "" no).
std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan" and stops quietly at the first foreign character, so both
  // the end position and finiteness are tested. It ignores the locale and takes no leading '+'.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> WholeToInt(double value) {
  if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
  // Both 32-bit limits are exact as doubles, so this comparison does no rounding.
  if (value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  return int32_t(value);
}

// Integer text is tried first. "12.0" stops at the dot, falls through to ParseNumber and becomes
// 12, while "3000000000" parses as a whole number and is refused for its range.
std::optional<int32_t> TextToInt(std::string_view text) {
  text = Trim(text);
  int64_t whole = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(whole);
  }
  auto number = ParseNumber(text);
  return number ? WholeToInt(*number) : std::nullopt;
}

std::optional<float> DoubleToFloat(double value) {
  if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return float(value);
}

// `b` must already be in lower case; only `a` is folded.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<int32_t> JsonAsInt(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    // Unsigned values are tested in their own type: read as int64_t, 18446744073709551615 would
    // turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
      uint64_t u = value.get<uint64_t>();
      if (u > uint64_t(std::numeric_limits<int32_t>::max())) return std::nullopt;
      return int32_t(u);
    }
    int64_t i = value.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(i);
  }
  if (value.is_number_float()) return WholeToInt(value.get<double>());
  if (value.is_string()) return TextToInt(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<float> JsonAsFloat(const nlohmann::json& value) {
  if (value.is_number()) return DoubleToFloat(value.get<double>());
  if (value.is_string()) {
    auto number = ParseNumber(value.get_ref<const std::string&>());
    return number ? DoubleToFloat(*number) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<bool> JsonAsBool(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // A float such as 1.0 is not an integer here and reads as nothing, as does the integer 2.
  if (value.is_number_integer()) {
    if (value == 0) return false;
    if (value == 1) return true;
    return std::nullopt;
  }
  if (value.is_string()) {
    std::string_view text = Trim(value.get_ref<const std::string&>());
    if (text == "1" || EqualsIgnoringCase(text, "true")) return true;
    if (text == "0" || EqualsIgnoringCase(text, "false")) return false;
  }
  return std::nullopt;
}

std::optional<std::string> JsonAsString(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // dump() would put quotes around a string, which is why strings are returned separately above.
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

}  // namespace eng

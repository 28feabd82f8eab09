// Typed reads of loosely typed JSON values, shared by the settings file and the remote
// configuration: services often send numbers as text ("12", "1.5") and flags as 0/1.
// A value that does not fit the asked type reads as nothing (the caller's default).
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace eng {

// Integers in 32-bit range, whole floats, or text of either ("12", "12.0"); not bools.
std::optional<int32_t> JsonAsInt(const nlohmann::json& value);
// Finite numbers in float range, or their text; not bools.
std::optional<float> JsonAsFloat(const nlohmann::json& value);
// true/false, the integers 1/0, or the texts "true", "false" (any case), "1", "0".
std::optional<bool> JsonAsBool(const nlohmann::json& value);
// Strings as they are; numbers and bools as their JSON text; nothing for null, arrays, objects.
std::optional<std::string> JsonAsString(const nlohmann::json& value);

}  // namespace eng

// Build settings: keys and addresses of the outside services, read once at start-up from
// content/settings.json (a flat JSON object). The app loads one instance and hands values to
// the services it creates. Any value can be overridden by the environment variable
// "QP_" + upper-case key; secret values (keys, tokens) are never written to the log.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace eng {

class Settings {
 public:
  // A missing or malformed file logs one line and leaves the settings empty (false).
  bool Load(const std::string& path);
  // The same from JSON text; `origin` names it in the log line.
  bool LoadText(const std::string& text, const std::string& origin);

  bool Has(const std::string& key) const;
  // Strings as they are; numbers and bools read as their JSON text.
  std::string GetString(const std::string& key, const std::string& def) const;
  // Whole numbers in 32-bit range, or text holding one; anything else gives the default.
  int GetInt(const std::string& key, int def) const;
  // true/false, 1/0, or the texts "true", "false", "1", "0".
  bool GetBool(const std::string& key, bool def) const;

  // Keys ending in "_key", "_secret", "_token" or "_unit_id" (ad units name a paid account),
  // or containing "sdk_key".
  static bool IsSecret(const std::string& key);
  // "key=value" pairs for the log, overrides applied, secret values masked.
  std::string Describe() const;
  // "QP_" + the key in upper case.
  static std::string EnvironmentName(const std::string& key);

 private:
  // The effective value: the environment override (as a JSON string) or the file's value;
  // null when neither exists.
  nlohmann::json Lookup(const std::string& key) const;

  nlohmann::json m_values = nlohmann::json::object();
};

}  // namespace eng

/*
 * Holds the settings as one JSON object and answers typed reads, with environment variables taking
 * precedence. Load reads the file and passes its text to LoadText; a failure in either leaves an
 * empty object. Has, the getters and Describe all go through Lookup, so an override applies
 * equally to each of them. The environment is consulted at every read, not once at loading.
 */
#include "engine/services/settings.h"

#include <cstdlib>

#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/services/json_value.h"

namespace eng {
namespace {
constexpr const char* kTag = "settings";

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The length test comes first because the unsigned subtraction would wrap for a text shorter
  // than the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}
}  // namespace

bool Settings::Load(const std::string& path) {
  const std::optional<std::string> text = ReadFileText(path);
  if (!text) {
    m_values = nlohmann::json::object();
    LogWarning(kTag, "cannot read " + path + "; using empty settings");
    return false;
  }
  return LoadText(*text, path);
}

bool Settings::LoadText(const std::string& text, const std::string& origin) {
  // Cleared before parsing, so a failed reload does not leave the previous settings in force.
  m_values = nlohmann::json::object();
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) {
    LogWarning(kTag, origin + " is not a JSON object; using empty settings");
    return false;
  }
  m_values = std::move(parsed);
  return true;
}

std::string Settings::EnvironmentName(const std::string& key) {
  std::string name = "QP_";
  // Only a to z change: "api_url2" becomes "QP_API_URL2", and other characters are kept.
  for (char c : key) name += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return name;
}

nlohmann::json Settings::Lookup(const std::string& key) const {
  // The override stays text, and the typed getters parse it: "12" reads as 12. A variable set to
  // nothing still counts as present, so GetString returns "" while GetInt falls back to its
  // default.
  if (const char* overridden = std::getenv(EnvironmentName(key).c_str())) return std::string(overridden);
  auto found = m_values.find(key);
  return found != m_values.end() ? *found : nlohmann::json();
}

bool Settings::Has(const std::string& key) const { return !Lookup(key).is_null(); }

std::string Settings::GetString(const std::string& key, const std::string& def) const {
  return JsonAsString(Lookup(key)).value_or(def);
}

int Settings::GetInt(const std::string& key, int def) const { return JsonAsInt(Lookup(key)).value_or(def); }

bool Settings::GetBool(const std::string& key, bool def) const { return JsonAsBool(Lookup(key)).value_or(def); }

bool Settings::IsSecret(const std::string& key) {
  std::string lower = Lower(key);
  return EndsWith(lower, "_key") || EndsWith(lower, "_secret") || EndsWith(lower, "_token") ||
         EndsWith(lower, "_unit_id") || lower.find("sdk_key") != std::string::npos;
}

std::string Settings::Describe() const {
  std::string text;
  // The walk follows the loaded keys, so a key set only in the environment is not listed.
  for (auto& [key, fileValue] : m_values.items()) {
    if (!text.empty()) text += ", ";
    nlohmann::json value = Lookup(key);
    // Strings are taken raw because dump() would turn an empty one into two quote characters, and
    // the emptiness test below would miss it.
    std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
    // An empty secret is shown as empty: that it is unset is worth seeing, and it reveals nothing.
    if (IsSecret(key) && !shown.empty()) shown = "***";
    text += key + "=" + shown;
  }
  return text;
}

}  // namespace eng

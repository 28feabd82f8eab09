/*
 * Loads JSON documents so that an unreadable file, bad syntax or a top level that is not an object
 * ends in a warning and an empty result instead of a parse exception.
 */
#include "base/content_json.h"

#include "engine/core/file_text.h"
#include "engine/core/log.h"

namespace qp {

std::optional<nlohmann::json> ParseContentJson(const std::string& text, const std::string& origin) {
  try {
    nlohmann::json doc = nlohmann::json::parse(text);
    if (doc.is_object()) return doc;
    eng::LogWarning("content", origin + ": top level is not a JSON object, using built-in data");
  } catch (const nlohmann::json::exception& e) {
    eng::LogWarning("content", origin + ": not valid JSON (" + e.what() + "), using built-in data");
  }
  return std::nullopt;
}

std::optional<nlohmann::json> LoadContentJson(const std::string& path) {
  auto text = eng::ReadFileText(path);
  if (!text) {
    eng::LogWarning("content", path + ": cannot be read, using built-in data");
    return std::nullopt;
  }
  // The path doubles as the origin, so parse warnings name the file.
  return ParseContentJson(*text, path);
}

std::string JoinNotes(const std::vector<std::string>& notes) {
  std::string out;
  // The separator goes in once the output has text; no notes give an empty string.
  for (const std::string& n : notes) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace qp

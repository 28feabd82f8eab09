// Reading the tower's designer files (levels, themes, shapes): whole-file text and JSON parse
// with errors caught here, at the edge. Callers fall back to their built-in data on nothing.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qp {

// The parsed document, or nothing with one "content" log line naming `origin` when the text
// is not valid JSON or its top level is not an object.
std::optional<nlohmann::json> ParseContentJson(const std::string& text, const std::string& origin);

// eng::ReadFileText then ParseContentJson; a missing file is logged too.
std::optional<nlohmann::json> LoadContentJson(const std::string& path);

// Reads member `name` of object `j` into `out` with a typed read (eng::JsonAsInt, ...). An
// absent member leaves `out`; one the read refuses leaves it too and adds a note to `problems`.
template <class T, class Read>
void ReadJsonMember(const nlohmann::json& j, const char* name, T& out, Read read, std::vector<std::string>& problems) {
  auto it = j.find(name);
  if (it == j.end()) return;
  if (auto v = read(*it))
    out = *v;
  else
    problems.push_back(std::string(name) + " has the wrong type");
}

// "a, b, c": the notes of one faulty record for its single log line.
std::string JoinNotes(const std::vector<std::string>& notes);

}  // namespace qp

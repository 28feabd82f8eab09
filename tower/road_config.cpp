/*
 * Loads the list of level records from a JSON resource and writes it back. LoadJSON reads the file
 * and passes its text to LoadText, which parses the whole list before replacing m_levels, so a
 * rejected document leaves the old list in place. Faults in single members are gathered along the
 * way and end in one warning. ToJSON reads the file again first, to carry its other members over.
 */
#include "tower/road_config.h"

#include "base/content_json.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/services/json_value.h"

namespace qp {
namespace {

std::optional<std::vector<int>> ReadIntList(const nlohmann::json& j, const char* name,
                                            std::vector<std::string>& problems) {
  auto it = j.find(name);
  // Absent and null both mean no list and are not reported as problems.
  if (it == j.end() || it->is_null()) return std::nullopt;
  std::vector<int> list;
  if (it->is_array()) {
    for (const auto& v : *it)
      if (auto n = eng::JsonAsInt(v)) list.push_back(*n);
    // The sizes differ when an entry was not a whole number. [1, "x", 3] is reported but still
    // yields 1 and 3, while ["x"] yields no list. An empty array passes here and stays an empty
    // list, distinct from an absent one.
    if (list.size() == it->size()) return list;
  }
  problems.push_back(std::string(name) + " is not a list of whole numbers");
  return list.empty() ? std::nullopt : std::optional(list);
}

nlohmann::json ListOrNull(const std::optional<std::vector<int>>& list) {
  return list ? nlohmann::json(*list) : nlohmann::json(nullptr);
}

}  // namespace

Level LevelFromJson(const nlohmann::json& j, std::vector<std::string>& problems) {
  Level level;
  if (!j.is_object()) {
    // The default record still takes its place in the list, so the levels after it keep their
    // indices.
    problems.push_back("level is not an object");
    return level;
  }
  ReadJsonMember(j, "numCars", level.numCars, eng::JsonAsInt, problems);
  ReadJsonMember(j, "numSegments", level.numSegments, eng::JsonAsInt, problems);
  ReadJsonMember(j, "carSpeed", level.carSpeed, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "minCarDistance", level.minCarDistance, eng::JsonAsFloat, problems);
  ReadJsonMember(j, "maxCarDistance", level.maxCarDistance, eng::JsonAsFloat, problems);
  level.listParts = ReadIntList(j, "listParts", problems);
  level.listFinishParts = ReadIntList(j, "listFinishParts", problems);
  return level;
}

nlohmann::json ToJson(const Level& level) {
  // The keys must match those LevelFromJson reads, or a written file would not load back the same.
  return {{"numCars", level.numCars},
          {"numSegments", level.numSegments},
          {"carSpeed", level.carSpeed},
          {"minCarDistance", level.minCarDistance},
          {"maxCarDistance", level.maxCarDistance},
          {"listParts", ListOrNull(level.listParts)},
          {"listFinishParts", ListOrNull(level.listFinishParts)}};
}

nlohmann::json ToJson(const LevelsJSON& levels) {
  nlohmann::json list = nlohmann::json::array();
  for (const Level& level : levels.levels) list.push_back(ToJson(level));
  return {{"levels", list}};
}

void RoadConfig::LoadJSON() {
  // No path, an unreadable file and an empty file all become empty text, which loads nothing.
  const std::string text = m_resourcePath.empty() ? std::string() : eng::ReadFileText(m_resourcePath).value_or("");
  if (!text.empty()) LoadText(text, m_resourcePath);
}

void RoadConfig::LoadText(const std::string& text, const std::string& origin) {
  if (text.empty()) return;
  auto doc = ParseContentJson(text, origin);
  if (!doc) return;
  auto list = doc->find("levels");
  if (list == doc->end() || !list->is_array()) {
    eng::LogWarning("content", origin + ": no \"levels\" list, keeping the scene's levels");
    return;
  }
  std::vector<std::string> problems;
  LevelsJSON parsed;
  for (const auto& j : *list) parsed.levels.push_back(LevelFromJson(j, problems));
  if (!problems.empty())
    eng::LogWarning("content", origin + ": " + std::to_string(problems.size()) +
                                   " bad level members (first: " + problems.front() + "), defaults used for them");
  // An empty "levels" array is valid and leaves no levels at all.
  m_levels = std::move(parsed.levels);
}

const Level* RoadConfig::GetLevel(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= m_levels.size()) return nullptr;
  // The pointer goes into m_levels, so it must not be kept across a load or a change to the list.
  return &m_levels[static_cast<size_t>(i)];
}

bool RoadConfig::ToJSON() const {
  ENG_ASSERT(!m_resourcePath.empty(), "set RoadConfig::m_resourcePath before writing the levels resource");
  nlohmann::json doc = nlohmann::json::object();
  if (auto text = eng::ReadFileText(m_resourcePath)) {
    // Written quietly: a broken file is simply replaced.
    doc = nlohmann::json::parse(*text, nullptr, false);
    // Text that fails to parse gives a discarded value, not an exception. That value, or a root
    // such as an array, must become an object before a member can be set by name below.
    if (!doc.is_object()) doc = nlohmann::json::object();
  }
  // ToJson wraps the array in an object of its own; only the array is taken, so the document's
  // other members stay.
  doc["levels"] = ToJson(LevelsJSON{m_levels})["levels"];
  if (!eng::WriteFileText(m_resourcePath, doc.dump(2) + '\n')) {
    eng::LogWarning("content", m_resourcePath + ": cannot be written");
    return false;
  }
  return true;
}

}  // namespace qp

/*
 * Seeds a RoadSettingsSource with the built-in records, then lets each part found in the levels
 * document overwrite its own member, so a fault in one leaves the others as read. ReadRecord
 * parses, clamps and logs a record; ReadList gathers a whole array before it touches the
 * destination. A repeated load starts from the built-in records again, not from what an earlier
 * document left.
 */
#include "tower/road_settings_file.h"

#include "base/content_json.h"
#include "engine/core/log.h"

namespace qp {
namespace {

// Arguments follow the field order of RoadSettings. Nothing here clamps these literals, so they
// have to be buildable as written.
RoadSettings Record(int length, int startEmpty, int fillMain, int sectorFill, int lenMin, int lenMax, int lenRandom) {
  return RoadSettings{length, startEmpty, fillMain, sectorFill, lenMin, lenMax, lenRandom};
}

// One record, clamped; its problems and its clamping share one log line.
RoadSettings ReadRecord(const nlohmann::json& j, const std::string& where) {
  std::vector<std::string> problems;
  RoadSettings s = RoadSettingsFromJson(j, problems);
  if (problems.empty()) {
    ClampRoadSettings(s, where);
    return s;
  }
  // This overload logs nothing, and running it before Describe makes the single warning show the
  // values really in use.
  ClampRoadSettings(s);
  eng::LogWarning("road", where + ": " + JoinNotes(problems) + ", using " + Describe(s));
  return s;
}

// False (and one log line) when `member` is absent or not an array; the caller keeps its list.
bool ReadList(const nlohmann::json& road, const char* member, const std::string& origin,
              std::vector<RoadSettings>& out) {
  auto it = road.find(member);
  if (it == road.end() || !it->is_array()) {
    eng::LogWarning("road", origin + ": \"" + member + "\" is not a list of records, using the built-in one");
    return false;
  }
  std::vector<RoadSettings> list;
  for (size_t k = 0; k < it->size(); ++k)
    list.push_back(ReadRecord((*it)[k], origin + " " + member + "[" + std::to_string(k) + "]"));
  // Reached for an empty array too: an empty "settings" list replaces the built-in hand-made
  // levels and still returns true.
  out = std::move(list);
  return true;
}

}  // namespace

void SetBuiltInRoadSettings(RoadSettingsSource& source) {
  source.m_settings = {
      Record(30, 6, 0, 25, 3, 6, 4), Record(34, 5, 0, 30, 4, 7, 4),   Record(38, 5, 5, 35, 4, 8, 4),
      Record(42, 4, 5, 40, 5, 9, 5), Record(46, 4, 10, 45, 5, 10, 5), Record(50, 4, 10, 50, 6, 11, 5),
  };
  source.m_seetingsLoop = {
      Record(100, 3, 15, 55, 6, 14, 5),
      Record(100, 3, 20, 65, 4, 10, 6),
      Record(100, 4, 10, 70, 8, 16, 4),
  };
  source.m_relaxLevel = Record(40, 8, 0, 15, 3, 6, 6);
}

void ApplyRoadSettings(const nlohmann::json& levelsDoc, const std::string& origin, RoadSettingsSource& source) {
  SetBuiltInRoadSettings(source);
  auto road = levelsDoc.find("road");
  if (road == levelsDoc.end() || !road->is_object()) {
    eng::LogWarning("road", origin + ": no \"road\" object, using the built-in level records");
    return;
  }
  ReadList(*road, "settings", origin, source.m_settings);
  // Goes through a temporary because ReadList accepts an empty array, which would otherwise wipe
  // the built-in loop.
  std::vector<RoadSettings> loop;
  if (ReadList(*road, "settingsLoop", origin, loop)) {
    if (loop.empty())
      eng::LogWarning("road", origin + ": \"settingsLoop\" is empty, using the built-in one");
    else
      source.m_seetingsLoop = std::move(loop);
  }
  // Only absence keeps the built-in record; a faulty one is repaired by ReadRecord and still
  // replaces it.
  if (auto relax = road->find("relaxLevel"); relax != road->end())
    source.m_relaxLevel = ReadRecord(*relax, origin + " relaxLevel");
  else
    eng::LogWarning("road", origin + ": no \"relaxLevel\", using the built-in one");
}

void LoadRoadSettingsFile(const std::string& path, RoadSettingsSource& source) {
  if (auto doc = LoadContentJson(path))
    ApplyRoadSettings(*doc, path, source);
  else
    SetBuiltInRoadSettings(source);
}

}  // namespace qp

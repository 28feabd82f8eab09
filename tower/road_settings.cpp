/*
 * Picks the settings record for a level number and makes it fit to build from. GetSettings chooses
 * a stored record; GetRemoteSettings copies it, applies remote overrides and clamps the result, so
 * that the builder's sector loop can finish. One table of fields drives reading, writing,
 * describing and overriding, which keeps names and order the same in all four.
 */
#include "tower/road_settings.h"

#include <algorithm>

#include "base/content_json.h"
#include "base/stats.h"
#include "engine/core/log.h"
#include "engine/services/json_value.h"

namespace qp {
namespace {

struct FieldInfo {
  const char* name;
  // A pointer to member, so one loop can read or write each field of a record.
  int RoadSettings::*field;
  const char* remoteSuffix;  // null: never overridden remotely
};

// Order matters: remote overrides are read in this order.
constexpr FieldInfo kFields[] = {
    {"length", &RoadSettings::length, nullptr},
    {"startEmpty", &RoadSettings::startEmpty, "_lvl_start_empty"},
    {"fillMain", &RoadSettings::fillMain, "_lvl_fill_main"},
    {"sectorFill", &RoadSettings::sectorFill, "_lvl_sector_fill"},
    {"sectorLenMin", &RoadSettings::sectorLenMin, "_lvl_sector_len_min"},
    {"sectorLenMax", &RoadSettings::sectorLenMax, "_lvl_sector_len_max"},
    {"sectorLenRandom", &RoadSettings::sectorLenRandom, "_lvl_sector_len_rand"},
};

// Index into a non-empty list that stays valid for negative numbers too.
size_t WrapIndex(long long i, size_t count) {
  // The remainder of a negative number is negative or zero, hence the added n: with 4 entries, -1
  // gives 3 and 9 gives 1.
  const long long n = static_cast<long long>(count);
  return static_cast<size_t>(((i % n) + n) % n);
}

}  // namespace

// Level 0 counts too, as a multiple of 10.
bool IsRelaxLevel(int level) { return level == 6 || level % 10 == 0; }

bool CanAdvance(const RoadSettings& s) {
  // The upper bound of a length draw is excluded: a sectorLenRandom of 1 only ever draws 0, while
  // 2 can draw 1. A main sector moves on each time if its minimum is at least 1 and its range is
  // not empty.
  return s.sectorLenRandom >= 2 || (s.sectorLenMin >= 1 && s.sectorLenMax > s.sectorLenMin);
}

bool ClampRoadSettings(RoadSettings& s) {
  const RoadSettings before = s;
  // A sector longer than the longest tower is only ever cut, so that bound loses nothing.
  const int longestSector = kMaxRoadLength + 1;
  s.length = std::clamp(s.length, 1, kMaxRoadLength);
  // Needs the length clamped first, as that is its upper bound.
  s.startEmpty = std::clamp(s.startEmpty, 0, s.length);
  s.fillMain = std::clamp(s.fillMain, 0, 100);
  s.sectorFill = std::clamp(s.sectorFill, 0, 100);
  s.sectorLenMin = std::clamp(s.sectorLenMin, 0, kMaxRoadLength);
  s.sectorLenMax = std::clamp(s.sectorLenMax, 0, longestSector);
  s.sectorLenRandom = std::clamp(s.sectorLenRandom, 0, longestSector);
  // Keeps the range non-empty: a minimum of 5 with a maximum of 3 gets a maximum of 6. A minimum
  // at the limit gives longestSector, still in bounds.
  if (s.sectorLenMax <= s.sectorLenMin) s.sectorLenMax = s.sectorLenMin + 1;
  if (!CanAdvance(s)) {
    // Main sectors of one ring are the smallest step that keeps the walls of the record.
    s.sectorLenMin = 1;
    // A minimum of 0 and maximum of 1 become 1 and 2, so each draw is 1; a larger maximum is kept.
    s.sectorLenMax = std::max(s.sectorLenMax, 2);
  }
  return s != before;
}

bool ClampRoadSettings(RoadSettings& s, std::string_view origin) {
  // Taken before clamping, so the warning can show the record both as it was and as used.
  const std::string was = Describe(s);
  if (!ClampRoadSettings(s)) return false;
  eng::LogWarning("road",
                  std::string(origin) + ": record " + was + " is out of range or cannot advance, using " + Describe(s));
  return true;
}

std::string Describe(const RoadSettings& s) {
  std::string out = "{";
  for (const FieldInfo& f : kFields) {
    if (out.size() > 1) out += ' ';
    out += f.name;
    out += '=';
    out += std::to_string(s.*f.field);
  }
  return out + "}";
}

RoadSettings RoadSettingsFromJson(const nlohmann::json& j, std::vector<std::string>& problems) {
  RoadSettings s;
  if (!j.is_object()) {
    problems.push_back("record is not an object");
    return s;
  }
  // Values are not clamped here; GetRemoteSettings does that when a level is served.
  for (const FieldInfo& f : kFields) ReadJsonMember(j, f.name, s.*f.field, eng::JsonAsInt, problems);
  return s;
}

nlohmann::json ToJson(const RoadSettings& s) {
  nlohmann::json j = nlohmann::json::object();
  for (const FieldInfo& f : kFields) j[f.name] = s.*f.field;
  return j;
}

RoadSettings& RoadSettingsSource::GetSettings(int i) {
  if (IsRelaxLevel(i)) {
    ENG_ASSERT(m_relaxLevel.has_value(), "set RoadBuilder::m_relaxLevel (the relax record in levels.json)");
    return *m_relaxLevel;
  }
  const long long count = static_cast<long long>(m_settings.size());
  // Each record serves two levels in a row: with three records, levels 2 and 3 use record 1, and
  // the list ends after level 5.
  if (2 * count > i) return m_settings[WrapIndex(i / 2, m_settings.size())];

  ENG_ASSERT(!m_seetingsLoop.empty(), "give RoadBuilder::m_seetingsLoop at least one record");
  // Past the list the loop records repeat while the towers grow by 2 rings a level. With three
  // records in m_settings, level 7 gives j = 1 and length 102.
  const long long j = static_cast<long long>(i) - 2 * count;
  RoadSettings& e = m_seetingsLoop[WrapIndex(j, m_seetingsLoop.size())];
  // The length is written into the shared record, so a later call that lands on the same record
  // changes what an earlier reference shows; copy the record to keep it.
  e.length = static_cast<int>(std::clamp<long long>(100 + 2 * j, 100, kMaxRoadLength));
  return e;
}

RoadSettings RoadSettingsSource::GetRemoteSettings(int i, const RoadSettings& def) const {
  RoadSettings s;
  // Copied by hand because the loop skips length, which has no remote key.
  s.length = def.length;
  for (const FieldInfo& f : kFields) {
    if (!f.remoteSuffix) continue;
    s.*f.field = ReadRemote(RemoteKey(i, f.remoteSuffix), def.*f.field);
  }
  // Clamping comes after the overrides, since a remote value may be out of range or clash with the
  // other fields.
  ClampRoadSettings(s, "level " + std::to_string(i));
  return s;
}

int RoadSettingsSource::ReadRemote(const std::string& key, int def) const {
  // A set m_remoteInt takes precedence over Stats; with neither available the record's own value
  // stands.
  if (m_remoteInt) return m_remoteInt(key, def);
  return Stats::IsInitialized() ? Stats::Instance().GetRemoteInt(key, def) : def;
}

std::string RoadSettingsSource::RemoteKey(int i, std::string_view suffix) {
  // Level 12 with "_lvl_fill_main" gives "z_12_lvl_fill_main".
  return "z_" + std::to_string(i) + std::string(suffix);
}

}  // namespace qp

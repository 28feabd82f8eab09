// The seven-integer record that shapes one level's tower, and the rules that pick it for a
// level number: hand-made list, loop list past its end, relax levels, remote overrides.
// RoadBuilder derives from RoadSettingsSource, so the three designer lists and the two look-ups
// are its own fields and methods; it asks for a record at the start of every build.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

struct RoadSettings {
  int length = 40;          // rings in the tower, also the ring count the build reports
  int startEmpty = 5;       // wall-free rings at the top
  int fillMain = 10;        // wall percentage of filler sectors
  int sectorFill = 50;      // wall percentage of main sectors
  int sectorLenMin = 6;     // main sector length, inclusive lower bound
  int sectorLenMax = 20;    // main sector length, exclusive upper bound
  int sectorLenRandom = 5;  // filler sector length, exclusive upper bound (from 0)

  bool operator==(const RoadSettings&) const = default;
};

// The longest tower a record may ask for; looped levels grow up to it.
inline constexpr int kMaxRoadLength = 200;

// Level 6 and every multiple of 10: an easy tower (the relax record) in the calm theme. The one
// place this rule lives; the builder and the themes both ask it.
bool IsRelaxLevel(int level);

// Whether the builder's filler/main sector loop can make progress with this record.
bool CanAdvance(const RoadSettings& s);

// The nearest record the builder can always build: fields pulled into range (length 1..200,
// startEmpty 0..length, percentages 0..100, sector lengths 0..201), an inverted main-sector
// range widened to one value, and a record that still cannot advance given main sectors of
// at least one ring. Returns whether anything changed.
bool ClampRoadSettings(RoadSettings& s);
// The same, logging one line naming `origin` when the record was changed.
bool ClampRoadSettings(RoadSettings& s, std::string_view origin);

std::string Describe(const RoadSettings& s);

// One record from designer JSON (members named as the fields). Absent members keep the
// defaults; members that are not whole numbers fall back to the defaults and are reported in
// `problems` (one short note each). The result is not clamped.
RoadSettings RoadSettingsFromJson(const nlohmann::json& j, std::vector<std::string>& problems);
nlohmann::json ToJson(const RoadSettings& s);

// Remote integer read: the value under `key`, or `def` when absent, unfetched or not a number.
using RemoteIntReader = std::function<int(const std::string& key, int def)>;

class RoadSettingsSource {
 public:
  // Designer data: hand-made levels, the loop reused past them, and the relax-level record.
  std::vector<RoadSettings> m_settings;
  std::vector<RoadSettings> m_seetingsLoop;
  std::optional<RoadSettings> m_relaxLevel;
  // Where remote overrides come from; unset means Stats' remote reads (none before Stats is
  // initialised: every read then gives the designer value). Tests put a table here.
  RemoteIntReader m_remoteInt;

  // The designer record for level `i`: the list entry itself. Looped entries get their
  // length rewritten in place (100 + 2 per level past the hand-made range, at most 200).
  RoadSettings& GetSettings(int i);
  // A new record from `def` with the remote "z_<i>_lvl_..." overrides, clamped to a buildable
  // record (one log line when that changed anything). `def` is left as it is.
  RoadSettings GetRemoteSettings(int i, const RoadSettings& def) const;

  // Remote key of one overridable field for level `i`, e.g. "z_12_lvl_sector_fill".
  static std::string RemoteKey(int i, std::string_view suffix);

 private:
  int ReadRemote(const std::string& key, int def) const;
};

}  // namespace qp

// Which record a level number gets, and the remote "z_" overrides on top of it.
#include "tower/road_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/services/remote_config.h"
#include "tests/game/tower_log_capture.h"

namespace qp {
namespace {

// Hand-made entry k is marked by sectorFill = 10 + k, loop entry k by startEmpty = 50 + k,
// the relax record by fillMain = 77, so a record tells where it came from.
RoadSettingsSource MarkedSource(int handMade, int looped) {
  // With 12 hand-made entries the fills run from 10 to 21 and the lengths from 30 to 41; with 3
  // looped entries the starts run from 50 to 52.
  RoadSettingsSource src;
  for (int k = 0; k < handMade; ++k) {
    RoadSettings s;
    s.sectorFill = 10 + k;
    s.length = 30 + k;
    src.m_settings.push_back(s);
  }
  for (int k = 0; k < looped; ++k) {
    RoadSettings s;
    s.startEmpty = 50 + k;
    s.length = 160;  // always overwritten by the loop rule
    src.m_seetingsLoop.push_back(s);
  }
  RoadSettings relax;
  relax.fillMain = 77;
  relax.length = 33;
  src.m_relaxLevel = relax;
  return src;
}

enum class From { HandMade, Loop, Relax };

struct LevelCase {
  int level;
  From from;
  int entry;   // index in its list (unused for relax)
  int length;  // rings of the returned record
};

class RoadSettingsForLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(RoadSettingsForLevel, PicksTheRecordTheLevelNumberMapsTo) {
  const LevelCase c = GetParam();
  RoadSettingsSource src = MarkedSource(12, 3);
  // Kept as a reference because the test compares addresses. Values alone would not do: the relax
  // record and hand-made entry 3 both have length 33.
  RoadSettings& got = src.GetSettings(c.level);
  switch (c.from) {
    case From::Relax:
      EXPECT_EQ(&got, &*src.m_relaxLevel);
      break;
    case From::HandMade:
      EXPECT_EQ(&got, &src.m_settings[c.entry]) << "sectorFill " << got.sectorFill;
      break;
    case From::Loop:
      EXPECT_EQ(&got, &src.m_seetingsLoop[c.entry]) << "startEmpty " << got.startEmpty;
      break;
  }
  EXPECT_EQ(got.length, c.length);
}

// Apart from relax levels, a level uses hand-made entry level / 2, rounded down, so 2 and 3 share
// entry 1 and 23 takes the last entry, 11. From level 24 the loop takes over with j = level - 24:
// the entry is j % 3 and the length is 100 + 2 * j, held at 200. Level 26 has j = 2, giving entry
// 2 and 104 rings; level 75 has j = 51, giving entry 0 and 200 instead of 202.
INSTANTIATE_TEST_SUITE_P(TwelveHandMadeThreeLooped, RoadSettingsForLevel,
                         ::testing::Values(LevelCase{1, From::HandMade, 0, 30}, LevelCase{2, From::HandMade, 1, 31},
                                           LevelCase{3, From::HandMade, 1, 31}, LevelCase{5, From::HandMade, 2, 32},
                                           LevelCase{6, From::Relax, 0, 33}, LevelCase{7, From::HandMade, 3, 33},
                                           LevelCase{10, From::Relax, 0, 33}, LevelCase{16, From::HandMade, 8, 38},
                                           LevelCase{20, From::Relax, 0, 33}, LevelCase{23, From::HandMade, 11, 41},
                                           LevelCase{24, From::Loop, 0, 100}, LevelCase{25, From::Loop, 1, 102},
                                           LevelCase{26, From::Loop, 2, 104}, LevelCase{27, From::Loop, 0, 106},
                                           LevelCase{30, From::Relax, 0, 33}, LevelCase{74, From::Loop, 50 % 3, 200},
                                           LevelCase{75, From::Loop, 51 % 3, 200}, LevelCase{100, From::Relax, 0, 33},
                                           LevelCase{1001, From::Loop, (1001 - 24) % 3, 200}));

TEST(RoadSettingsTest, LevelsTheLoopRuleReachesAreRelaxOnlyAtSixAndTens) {
  // Only 6 itself is special, not numbers ending in 6, so 16, 26 and 66 are normal levels.
  // Multiples of ten count, and that includes 0.
  for (int level : {6, 10, 20, 100, 0}) EXPECT_TRUE(IsRelaxLevel(level)) << level;
  for (int level : {1, 5, 7, 16, 26, 60 + 6, 101}) EXPECT_FALSE(IsRelaxLevel(level)) << level;
}

TEST(RoadSettingsTest, LoopedLevelsSharingAnEntryGetTheirOwnLengthWrittenJustBeforeUse) {
  RoadSettingsSource src = MarkedSource(12, 3);
  RoadSettings& first = src.GetSettings(24);  // j = 0
  EXPECT_EQ(first.length, 100);
  // The second call writes into the record the first reference points to, so first.length turns
  // from 100 into 106. Code that needs the record of a looped level must use or copy it before
  // asking for another level.
  RoadSettings& again = src.GetSettings(27);  // j = 3, the same entry
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(first.length, 106);
  EXPECT_EQ(first.startEmpty, 50) << "the other six fields stay as the designer set them";
}

TEST(RoadSettingsTest, EmptyHandMadeListSendsEveryNormalLevelToTheLoop) {
  RoadSettingsSource src = MarkedSource(0, 3);
  // With no hand-made entries the loop starts at level 0, so level 1 has j = 1: entry 1 and 100 +
  // 2 = 102 rings. Level 6 shows that the relax rule is applied before either list is considered.
  EXPECT_EQ(&src.GetSettings(1), &src.m_seetingsLoop[1]);
  EXPECT_EQ(src.GetSettings(1).length, 102);
  EXPECT_EQ(&src.GetSettings(6), &*src.m_relaxLevel);
}

// A table of remote values that also records which keys were asked for, in order.
struct FakeRemote {
  std::map<std::string, int> values;
  std::vector<std::string> asked;
  RemoteIntReader Reader() {
    // The reader holds a pointer to this object, so the FakeRemote must stay in place and outlive
    // each source that uses its reader.
    return [this](const std::string& key, int def) {
      // Recorded before the lookup, so keys without a remote value are listed too.
      asked.push_back(key);
      auto it = values.find(key);
      return it == values.end() ? def : it->second;
    };
  }
};

// Pairs a remote key with the one field it may change; the member pointer lets a single test body
// cover each field.
struct OverrideCase {
  const char* key;
  int value;
  int RoadSettings::*field;
};

class RoadRemoteOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(RoadRemoteOverride, ChangesOnlyItsOwnFieldAndLeavesTheDesignerRecord) {
  const OverrideCase c = GetParam();
  FakeRemote remote;
  remote.values[c.key] = c.value;
  RoadSettingsSource src = MarkedSource(12, 3);
  src.m_remoteInt = remote.Reader();
  // A copy, not a reference, so a write to the designer list would show up in the last check.
  const RoadSettings designer = src.GetSettings(12);

  const RoadSettings got = src.GetRemoteSettings(12, src.GetSettings(12));

  RoadSettings expected = designer;
  // Starts from the designer record and changes one field, so an override that leaks into a second
  // field fails the comparison.
  expected.*c.field = c.value;
  EXPECT_EQ(got, expected) << Describe(got);
  EXPECT_EQ(src.GetSettings(12), designer) << "the designer list is not touched";
}

// The values are chosen to survive clamping unchanged. A max at or below min, for instance, would
// be corrected and the result would no longer match the plain override.
INSTANTIATE_TEST_SUITE_P(EachKey, RoadRemoteOverride,
                         ::testing::Values(OverrideCase{"z_12_lvl_start_empty", 0, &RoadSettings::startEmpty},
                                           OverrideCase{"z_12_lvl_fill_main", 33, &RoadSettings::fillMain},
                                           OverrideCase{"z_12_lvl_sector_fill", 90, &RoadSettings::sectorFill},
                                           OverrideCase{"z_12_lvl_sector_len_min", 2, &RoadSettings::sectorLenMin},
                                           OverrideCase{"z_12_lvl_sector_len_max", 9, &RoadSettings::sectorLenMax},
                                           OverrideCase{"z_12_lvl_sector_len_rand", 11,
                                                        &RoadSettings::sectorLenRandom}));

TEST(RoadSettingsTest, RemoteReadsSixKeysInOrderAndNeverTheLength) {
  FakeRemote remote;
  remote.values["z_7_lvl_length"] = 5;  // no such override exists
  RoadSettingsSource src = MarkedSource(12, 3);
  src.m_remoteInt = remote.Reader();
  const RoadSettings got = src.GetRemoteSettings(7, src.GetSettings(7));
  // Level 7 uses hand-made entry 3, whose length is 30 + 3 = 33; the planted value 5 must not get
  // through.
  EXPECT_EQ(got.length, 33);
  // Comparing the whole list catches a missing, extra or reordered read, and shows that keys are
  // asked for even when no remote value exists.
  EXPECT_EQ(remote.asked,
            (std::vector<std::string>{"z_7_lvl_start_empty", "z_7_lvl_fill_main", "z_7_lvl_sector_fill",
                                      "z_7_lvl_sector_len_min", "z_7_lvl_sector_len_max", "z_7_lvl_sector_len_rand"}));
}

TEST(RoadSettingsTest, RemoteZeroStartEmptyOnLevelThreeIsTakenAndOtherLevelsKeepTheirs) {
  FakeRemote remote;
  // Zero is a real value here and must not be taken for "not set".
  remote.values["z_3_lvl_start_empty"] = 0;
  RoadSettingsSource src = MarkedSource(12, 3);
  src.m_remoteInt = remote.Reader();
  EXPECT_EQ(src.GetRemoteSettings(3, src.GetSettings(3)).startEmpty, 0);
  // Levels 2 and 3 share hand-made entry 1, yet the key carries the level number, so level 2 keeps
  // its 5. This also fails if the override for level 3 is written into the shared entry.
  EXPECT_EQ(src.GetRemoteSettings(2, src.GetSettings(2)).startEmpty, 5);
  EXPECT_EQ(src.GetSettings(3).startEmpty, 5);
}

TEST(RoadSettingsTest, RemoteConfigurationTextAndFractionsFallBackToTheDesignerValue) {
  eng::RemoteConfig config(nullptr);
  // One value of each awkward kind: plain text, a number as text, a fraction and a boolean. Only
  // "70" is usable as an integer; the others must give back the default passed in.
  config.CompleteLocally({{"z_8_lvl_fill_main", "lots"},
                          {"z_8_lvl_sector_fill", "70"},
                          {"z_8_lvl_sector_len_min", 4.5},
                          {"z_8_lvl_sector_len_rand", true}},
                         200);
  RoadSettingsSource src = MarkedSource(12, 3);
  // The lambda refers to the local config, which is declared before the source and so is destroyed
  // after it.
  src.m_remoteInt = [&config](const std::string& key, int def) { return config.GetInt(key, def); };
  const RoadSettings designer = src.GetSettings(8);
  const RoadSettings got = src.GetRemoteSettings(8, designer);
  EXPECT_EQ(got.fillMain, designer.fillMain);
  // Level 8 uses entry 4 with a designer fill of 14, so 70 can only have come from the remote
  // text.
  EXPECT_EQ(got.sectorFill, 70) << "numbers sent as text are numbers";
  EXPECT_EQ(got.sectorLenMin, designer.sectorLenMin);
  EXPECT_EQ(got.sectorLenRandom, designer.sectorLenRandom);
}

TEST(RoadSettingsTest, WithoutAnyRemoteSourceTheDesignerRecordComesBack) {
  RoadSettingsSource src = MarkedSource(12, 3);
  testing::LogCapture log;
  // No reader is set on this source, so GetRemoteSettings has to cope without one. The empty log
  // shows that the record also passes the clamp untouched.
  EXPECT_EQ(src.GetRemoteSettings(9, src.GetSettings(9)), src.GetSettings(9));
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
}

}  // namespace
}  // namespace qp

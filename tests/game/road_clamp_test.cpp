// Records that cannot build a fair tower are pulled to the nearest one that can, with one log
// line, wherever they come from (designer lists or remote values).
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "tests/game/builder_rig.h"
#include "tests/game/tower_log_capture.h"
#include "tower/road_settings.h"

namespace qp {
namespace {

// The seven ints are passed on by position, so two swapped arguments still compile and simply
// describe another record.
RoadSettings R(int length, int startEmpty, int fillMain, int sectorFill, int lenMin, int lenMax, int lenRandom) {
  return RoadSettings{length, startEmpty, fillMain, sectorFill, lenMin, lenMax, lenRandom};
}

// The real builder lays the record out as level 1's tower: it returns (a record that cannot
// advance would never return) with one ring for each of the record's length.
size_t BuiltRings(const RoadSettings& s) {
  tower_test::BuilderRig rig;
  rig.BuildLevel1(s);
  return rig.Rings().size();
}

// A case with `in` equal to `out` also states that the clamp must return false and log nothing.
struct ClampCase {
  const char* what;
  RoadSettings in;
  RoadSettings out;
};

class RoadClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(RoadClamp, GivesTheNearestBuildableRecordWithOneLineWhenChanged) {
  const ClampCase c = GetParam();
  RoadSettings s = c.in;
  // Set up before the clamp runs, so that the line it logs can be counted.
  testing::LogCapture log;
  const bool changed = ClampRoadSettings(s, "test");
  EXPECT_EQ(s, c.out) << Describe(s);
  EXPECT_EQ(changed, !(c.in == c.out));
  EXPECT_EQ(log.lines.size(), changed ? 1u : 0u) << log.Joined();
  // An ASSERT, not an EXPECT: it leaves the test before BuiltRings, which would hang on a record
  // that cannot advance.
  ASSERT_TRUE(CanAdvance(s)) << "the builder would never finish";
  // A fixed seed makes any draw from this generator during the build repeat from run to run.
  eng::Random::InitState(5);
  EXPECT_EQ(BuiltRings(s), size_t(s.length));
}

// Fields are clamped with regard to each other. Length -5 becomes 1 and pulls start 5 down to 1;
// sector min 1000 becomes 200, which puts max at 201. For sectors 0, 1 a last value of 2 passes
// but 1 is stuck, and the repair raises min and max to 1, 2 and leaves the last value alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoadClamp,
    ::testing::Values(ClampCase{"default record is fine", RoadSettings{}, RoadSettings{}},
                      ClampCase{"fillers alone advance", R(40, 5, 10, 50, 0, 1, 2), R(40, 5, 10, 50, 0, 1, 2)},
                      ClampCase{"main sectors alone advance", R(40, 5, 10, 50, 1, 2, 0), R(40, 5, 10, 50, 1, 2, 0)},
                      ClampCase{"negative length", R(-5, 5, 10, 50, 6, 20, 5), R(1, 1, 10, 50, 6, 20, 5)},
                      ClampCase{"zero length", R(0, 0, 10, 50, 6, 20, 5), R(1, 0, 10, 50, 6, 20, 5)},
                      ClampCase{"too long", R(5000, 5, 10, 50, 6, 20, 5), R(200, 5, 10, 50, 6, 20, 5)},
                      ClampCase{"negative start", R(40, -3, 10, 50, 6, 20, 5), R(40, 0, 10, 50, 6, 20, 5)},
                      ClampCase{"start past the end", R(40, 55, 10, 50, 6, 20, 5), R(40, 40, 10, 50, 6, 20, 5)},
                      ClampCase{"percentages out of range", R(40, 5, 150, -20, 6, 20, 5), R(40, 5, 100, 0, 6, 20, 5)},
                      ClampCase{"max equal to min", R(40, 5, 10, 50, 8, 8, 5), R(40, 5, 10, 50, 8, 9, 5)},
                      ClampCase{"max below min", R(40, 5, 10, 50, 10, 3, 5), R(40, 5, 10, 50, 10, 11, 5)},
                      ClampCase{"stuck: no fillers, empty main sectors", R(40, 5, 10, 50, 0, 1, 1),
                                R(40, 5, 10, 50, 1, 2, 1)},
                      ClampCase{"stuck: all zero", R(40, 5, 10, 50, 0, 0, 0), R(40, 5, 10, 50, 1, 2, 0)},
                      ClampCase{"negative sector lengths", R(40, 5, 10, 50, -4, -2, -1), R(40, 5, 10, 50, 1, 2, 0)},
                      ClampCase{"huge sectors", R(40, 5, 10, 50, 1000, 2000, 999), R(40, 5, 10, 50, 200, 201, 201)}),
    [](const ::testing::TestParamInfo<ClampCase>& info) {
      // Test names take no spaces or punctuation and must be unique in the suite: "stuck: all
      // zero" becomes "stuck__all_zero", so descriptions must differ in more than punctuation.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(RoadClampTest, AnyRecordAtAllComesOutBuildable) {
  eng::Random::InitState(99);
  for (int n = 0; n < 3000; ++n) {
    // The ranges reach well past both ends of the valid values, so negative, inverted and
    // oversized fields turn up together in one record.
    RoadSettings s = R(eng::Random::Range(-300, 300), eng::Random::Range(-300, 300), eng::Random::Range(-300, 300),
                       eng::Random::Range(-300, 300), eng::Random::Range(-30, 30), eng::Random::Range(-30, 30),
                       eng::Random::Range(-5, 5));
    ClampRoadSettings(s);
    // Checked before the build below, which relies on it to finish.
    ASSERT_TRUE(CanAdvance(s)) << Describe(s);
    ASSERT_GE(s.length, 1);
    ASSERT_LE(s.length, kMaxRoadLength);
    ASSERT_LE(s.startEmpty, s.length);
    ASSERT_GT(s.sectorLenMax, s.sectorLenMin);
    ASSERT_EQ(BuiltRings(s), size_t(s.length)) << Describe(s);
    // Clamping a second time must change nothing, so no correction may push another field back out
    // of range.
    RoadSettings again = s;
    ASSERT_FALSE(ClampRoadSettings(again)) << "a clamped record is stable: " << Describe(s);
  }
}

TEST(RoadClampTest, BadRemoteValuesAreClampedOnTheLevelWithOneLine) {
  RoadSettingsSource src;
  // Every list holds the default record, so level 3 starts from the same values whichever one it
  // is read from.
  src.m_settings = {RoadSettings{}, RoadSettings{}};
  src.m_seetingsLoop = {RoadSettings{}};
  src.m_relaxLevel = RoadSettings{};
  src.m_remoteInt = [](const std::string& key, int def) {
    if (key == "z_3_lvl_sector_len_min") return 30;  // beyond the designer's max of 20
    if (key == "z_3_lvl_sector_fill") return 400;
    if (key == "z_3_lvl_start_empty") return -2;
    // Keys without an override keep the designer's value.
    return def;
  };
  testing::LogCapture log;
  const RoadSettings got = src.GetRemoteSettings(3, src.GetSettings(3));
  // Start -2 becomes 0, fill 400 becomes 100, and min 30 stays while max 20 moves up to 31.
  EXPECT_EQ(got, R(40, 0, 10, 100, 30, 31, 5)) << Describe(got);
  // Several fields were corrected, yet they share a single line.
  ASSERT_EQ(log.lines.size(), 1u) << log.Joined();
  EXPECT_NE(log.lines[0].find("level 3"), std::string::npos) << log.lines[0];
  // The clamp worked on a copy: the designer's record is unchanged.
  EXPECT_EQ(src.GetSettings(3), RoadSettings{});
}

}  // namespace
}  // namespace qp

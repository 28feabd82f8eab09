// The designer level file: the shipped records, broken files and records, the "levels"
// resource of RoadConfig and the template lists of RoadParts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/content_json.h"
#include "engine/core/scene.h"
#include "tests/game/tower_log_capture.h"
#include "tower/road_config.h"
#include "tower/road_parts.h"
#include "tower/road_settings_file.h"

namespace qp {
namespace {

// Both readers are tested on this one file: LoadRoadSettingsFile takes the road records from it
// and RoadConfig takes the "levels" list.
const std::string kLevelsFile = std::string(QP_CONTENT_DIR) + "/levels.json";

RoadSettingsSource BuiltIn() {
  RoadSettingsSource s;
  SetBuiltInRoadSettings(s);
  return s;
}

// Compares only the three record holders; the remote reader of a source plays no part in equality
// here.
bool SameLists(const RoadSettingsSource& a, const RoadSettingsSource& b) {
  return a.m_settings == b.m_settings && a.m_seetingsLoop == b.m_seetingsLoop && a.m_relaxLevel == b.m_relaxLevel;
}

TEST(RoadFileTest, ShippedLevelsLoadCleanlyAndRampUpToTheLoop) {
  testing::LogCapture log;
  // The capture has to exist before the load, or lines logged while loading would be missed.
  RoadSettingsSource src;
  LoadRoadSettingsFile(kLevelsFile, src);
  EXPECT_TRUE(log.lines.empty()) << log.Joined();

  // These sizes are asserted rather than expected because front(), back() and the relax record are
  // used below and need something to be there.
  ASSERT_GE(src.m_settings.size(), 12u);
  ASSERT_GE(src.m_seetingsLoop.size(), 6u);
  ASSERT_TRUE(src.m_relaxLevel.has_value());
  // Starts at 1 because each entry is compared with the one before it. Equal neighbours pass; only
  // a step back in difficulty fails, meaning a shorter road, a lower fill or a longer empty start.
  for (size_t k = 1; k < src.m_settings.size(); ++k) {
    const RoadSettings &prev = src.m_settings[k - 1], &cur = src.m_settings[k];
    EXPECT_GE(cur.length, prev.length) << "entry " << k;
    EXPECT_GE(cur.sectorFill, prev.sectorFill) << "entry " << k;
    EXPECT_LE(cur.startEmpty, prev.startEmpty) << "entry " << k;
  }
  EXPECT_LE(src.m_settings.back().length, 100) << "the first looped level has 100 rings";
  EXPECT_LE(src.m_settings.front().sectorFill, 30) << "the first level is gentle";
  // The relax record may be slightly fuller than the first level but by less than 10 points: with
  // a first fill of 30, a relax fill of 39 passes and 40 fails.
  EXPECT_LT(src.m_relaxLevel->sectorFill, src.m_settings.front().sectorFill + 10);
  for (const RoadSettings& s : src.m_seetingsLoop) EXPECT_LE(s.sectorFill, 80) << "every loop level stays fair";
}

TEST(RoadFileTest, MissingFileGivesTheBuiltInListsWithOneLine) {
  testing::LogCapture log;
  RoadSettingsSource src;
  LoadRoadSettingsFile("/nonexistent/levels.json", src);
  EXPECT_TRUE(SameLists(src, BuiltIn()));
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
}

// One broken input with its own follow-up check. The check is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct BrokenCase {
  const char* what;
  const char* text;
  // What must differ from the built-in lists afterwards (the rest stays built in).
  void (*check)(const RoadSettingsSource&);
};

class RoadBrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(RoadBrokenFile, LogsOneLineAndStillGivesBuildableLists) {
  const BrokenCase c = GetParam();
  testing::LogCapture log;
  RoadSettingsSource src;
  // Text that does not parse never reaches ApplyRoadSettings and gets the built-in lists directly;
  // text that parses is repaired piece by piece. Either way exactly one line must be logged in
  // total.
  if (auto doc = ParseContentJson(c.text, "test"))
    ApplyRoadSettings(*doc, "test", src);
  else
    SetBuiltInRoadSettings(src);
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
  // The hand-made list may end up empty, but the loop and the relax record may not, since level
  // lookup falls back on the loop and dereferences the relax record.
  ASSERT_FALSE(src.m_seetingsLoop.empty());
  ASSERT_TRUE(src.m_relaxLevel.has_value());
  for (const auto* list : {&src.m_settings, &src.m_seetingsLoop})
    for (const RoadSettings& s : *list) EXPECT_TRUE(CanAdvance(s)) << Describe(s);
  c.check(src);
}

// Each text carries a single flaw, and the other members are filled in just enough to load
// quietly, for example "settingsLoop": [{}] and "relaxLevel": {}. A second flaw in the same text
// could add a line and break the count.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoadBrokenFile,
    ::testing::Values(
        BrokenCase{"not json", "{\"road\": [1, 2",
                   [](const RoadSettingsSource& s) { EXPECT_TRUE(SameLists(s, BuiltIn())); }},
        BrokenCase{"not an object", "[1, 2, 3]",
                   [](const RoadSettingsSource& s) { EXPECT_TRUE(SameLists(s, BuiltIn())); }},
        BrokenCase{"no road member", "{\"levels\": []}",
                   [](const RoadSettingsSource& s) { EXPECT_TRUE(SameLists(s, BuiltIn())); }},
        BrokenCase{
            "text instead of a number",
            R"({"road": {"settings": [{"length": "many", "sectorFill": 70}], "settingsLoop": [{"length": 100}], "relaxLevel": {}}})",
            [](const RoadSettingsSource& s) {
              ASSERT_EQ(s.m_settings.size(), 1u);
              // The bad member alone falls back to its default of 40; its neighbour sectorFill
              // keeps the 70 from the file.
              EXPECT_EQ(s.m_settings[0].length, 40);
              EXPECT_EQ(s.m_settings[0].sectorFill, 70);
            }},
        BrokenCase{
            "record that cannot advance",
            R"({"road": {"settings": [{"sectorLenMin": 0, "sectorLenMax": 0, "sectorLenRandom": 1}], "settingsLoop": [{}], "relaxLevel": {}}})",
            [](const RoadSettingsSource& s) {
              // Lengths 0 and 0 with filler bound 1 can only draw empty sectors, so the record is
              // raised to 1 and 2 as in the clamp tests.
              EXPECT_EQ(s.m_settings.at(0).sectorLenMin, 1);
              EXPECT_EQ(s.m_settings.at(0).sectorLenMax, 2);
            }},
        BrokenCase{"record that is not an object",
                   R"({"road": {"settings": [7], "settingsLoop": [{}], "relaxLevel": {}}})",
                   [](const RoadSettingsSource& s) { EXPECT_EQ(s.m_settings.at(0), RoadSettings{}); }},
        BrokenCase{"empty loop", R"({"road": {"settings": [], "settingsLoop": [], "relaxLevel": {"length": 33}}})",
                   [](const RoadSettingsSource& s) {
                     // An empty hand-made list is accepted as it is, while an empty loop is
                     // replaced by the built-in one. The relax record from the same text still
                     // counts.
                     EXPECT_TRUE(s.m_settings.empty());
                     EXPECT_EQ(s.m_seetingsLoop, BuiltIn().m_seetingsLoop);
                     EXPECT_EQ(s.m_relaxLevel->length, 33);
                   }},
        BrokenCase{"no relax record", R"({"road": {"settings": [], "settingsLoop": [{"length": 100}]}})",
                   [](const RoadSettingsSource& s) { EXPECT_EQ(s.m_relaxLevel, BuiltIn().m_relaxLevel); }},
        BrokenCase{"settings not a list",
                   R"({"road": {"settings": {"length": 5}, "settingsLoop": [{}], "relaxLevel": {}}})",
                   [](const RoadSettingsSource& s) { EXPECT_EQ(s.m_settings, BuiltIn().m_settings); }}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
      std::string name = info.param.what;
      // Characters gtest does not accept in a case name become underscores, so two descriptions
      // must not differ in punctuation alone.
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(RoadConfigTest, ShippedResourceLoadsWhenTheComponentAwakes) {
  eng::Scene scene;
  eng::Object* obj = scene.CreateObject("road_config");
  testing::LogCapture log;
  // Nothing calls LoadJSON here: adding the component to a scene object is what must trigger the
  // load from the given path.
  RoadConfig* config = obj->AddComponent<RoadConfig>(kLevelsFile);
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
  ASSERT_GE(config->m_levels.size(), 1u);
  ASSERT_NE(config->GetLevel(0), nullptr);
  EXPECT_TRUE(config->GetLevel(0)->listParts.has_value());
}

TEST(RoadConfigTest, GetLevelAnswersNullOutsideTheList) {
  RoadConfig config;
  config.m_levels.resize(3);
  // Marks the last entry so the check below proves that index 2 reaches that very entry and not
  // just some non-null level.
  config.m_levels[2].numCars = 9;
  EXPECT_EQ(config.GetLevel(-1), nullptr);
  EXPECT_EQ(config.GetLevel(3), nullptr);
  ASSERT_NE(config.GetLevel(2), nullptr);
  EXPECT_EQ(config.GetLevel(2)->numCars, 9);
}

TEST(RoadConfigTest, EmptyMissingOrBrokenResourceKeepsTheSceneLevels) {
  RoadConfig config("/nonexistent/levels.json");
  // Stands for levels already set in the scene; none of the four loads below may replace or clear
  // them.
  config.m_levels.resize(2);
  testing::LogCapture log;
  config.LoadJSON();
  config.LoadText("", "empty");
  // Checked before the broken texts are loaded, so the silent cases are told apart from the ones
  // that must log.
  EXPECT_TRUE(log.lines.empty()) << "a missing or empty resource is normal: " << log.Joined();
  config.LoadText("{\"levels\": [", "broken");
  config.LoadText("{\"road\": {}}", "no list");
  // The cut-off text and the object without a "levels" list each add one line, and both leave the
  // two levels alone.
  EXPECT_EQ(config.m_levels.size(), 2u);
  EXPECT_EQ(log.lines.size(), 2u) << log.Joined();
}

TEST(RoadConfigTest, MembersReadAsTheyStandAndDefaultsFillTheGaps) {
  RoadConfig config;
  testing::LogCapture log;
  // The second level has a text where a number belongs and a null list. Both end up at their
  // defaults, and together they cost one log line.
  config.LoadText(R"({"levels": [{"numCars": 3, "carSpeed": 4.5, "listParts": [1, 2]},
                                 {"numSegments": "x", "listFinishParts": null}]})",
                  "test");
  ASSERT_EQ(config.m_levels.size(), 2u);
  Level first;
  first.numCars = 3;
  first.carSpeed = 4.5f;
  first.listParts = std::vector<int>{1, 2};
  EXPECT_EQ(config.m_levels[0], first);
  EXPECT_EQ(config.m_levels[1], Level{});
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
}

TEST(RoadConfigTest, ToJsonRewritesTheLevelsAndKeepsTheRoadRecords) {
  // The process id in the folder name keeps test processes that run at the same time from
  // overwriting each other's copy.
  const auto dir = std::filesystem::temp_directory_path() / ("towerdata_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "levels.json").string();
  // ToJSON writes to the path the config was built with, so the test works on a copy and the
  // shipped file stays as it is.
  std::filesystem::copy_file(kLevelsFile, path, std::filesystem::copy_options::overwrite_existing);

  RoadConfig config(path);
  config.LoadJSON();
  // Shrinking to one level and dropping an optional list shows that the file gets exactly the
  // current list, with nothing left over from the old one.
  config.m_levels.resize(1);
  config.m_levels[0].numCars = 12;
  config.m_levels[0].listFinishParts.reset();
  ASSERT_TRUE(config.ToJSON());

  // A fresh object reads the file back, so the comparison covers what was written and not what is
  // still in memory.
  RoadConfig reread(path);
  reread.LoadJSON();
  EXPECT_EQ(reread.m_levels, config.m_levels);
  // The road records live in the same file but are unknown to RoadConfig's level list, so a
  // rewrite that saved only the levels would lose them.
  RoadSettingsSource fromCopy, fromShipped;
  LoadRoadSettingsFile(path, fromCopy);
  LoadRoadSettingsFile(kLevelsFile, fromShipped);
  EXPECT_TRUE(SameLists(fromCopy, fromShipped));
  std::filesystem::remove_all(dir);
}

TEST(RoadPartsTest, LookUpsClampIntoTheList) {
  eng::Scene scene;
  RoadParts parts;
  // An empty list is the one case without an entry to clamp to, so the answer is null.
  EXPECT_EQ(parts.GetPart(0), nullptr);
  std::vector<eng::Object*> made;
  for (const char* name : {"a", "b", "c"}) {
    made.push_back(scene.CreateTemplate(name));
    parts.m_listParts.emplace_back(made.back());
  }
  // Uses the middle template so the lists can be told apart: index 5 gives made[1] here, while the
  // main list would clamp it to made[2].
  parts.m_listFinishParts.emplace_back(made[1]);
  const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {99, 2}};
  for (auto [index, expected] : cases) EXPECT_EQ(parts.GetPart(index), made[expected]) << index;
  EXPECT_EQ(parts.GetFinishPart(5), made[1]);
}

}  // namespace
}  // namespace qp

// Which theme and shape a level gets, and the shipped and broken theme files.
#include "tower/skin_man.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/content_json.h"
#include "base/hex_color.h"
#include "engine/core/scene.h"
#include "tests/game/tower_log_capture.h"
#include "tower/shape_man.h"

namespace qp {
namespace {

// These tests fill or load SkinMan and ShapeMan directly and then read back their public lists.
// Level selection is checked with hand-made lists, so the expected index can be worked out from
// the level alone. File handling is checked through two results together: the themes left in the
// list and the number of log lines LogCapture caught. A capture therefore has to exist before the
// load it watches.
const std::string kThemesFile = std::string(QP_CONTENT_DIR) + "/themes.json";

Skin Named(const std::string& name) {
  Skin s;
  s.name = name;
  // Two stops are the least a loaded theme may have in the tests below; the name alone tells the
  // skins apart.
  s.objColors = {eng::Color::White(), eng::Color::Black()};
  return s;
}

TEST(SkinManTest, LevelsWalkTheThemesAndShapesAndRelaxLevelsTakeTheRelaxTheme) {
  SkinMan skins;
  for (int k = 0; k < 5; ++k) skins.m_list.push_back(Named("theme" + std::to_string(k)));
  skins.m_relaxSkin = Named("relax");
  eng::Scene scene;
  ShapeMan shapes;
  std::vector<eng::Object*> templates;
  for (int k = 0; k < 3; ++k) {
    templates.push_back(scene.CreateTemplate("shape" + std::to_string(k)));
    shapes.m_list.emplace_back(templates.back());
  }
  // Nothing but construction and list filling has run by now, so constructing a manager is enough
  // to make it the instance.
  EXPECT_EQ(SkinMan::Instance(), &skins);
  EXPECT_EQ(ShapeMan::Instance(), &shapes);

  struct Case {
    int level;
    const char* skin;
    int shape;
  };
  // Both picks are the level modulo the list size: 16 gives theme 16 % 5 = 1 and shape 16 % 3 = 1.
  // Relax levels replace only the theme, so 20 still takes shape 20 % 3 = 2. Negative levels wrap
  // to the end: -1 gives theme 4 and shape 2.
  const Case cases[] = {{16, "theme1", 1}, {20, "relax", 2}, {6, "relax", 0},  {10, "relax", 1},
                        {26, "theme1", 2}, {1, "theme1", 1}, {5, "theme0", 2}, {-1, "theme4", 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(skins.SkinForLevel(c.level).name, c.skin) << "level " << c.level;
    EXPECT_EQ(shapes.GetShape(c.level), templates[c.shape]) << "level " << c.level;
  }
  EXPECT_EQ(skins.GetSkin(20).name, "theme0") << "GetSkin itself knows nothing of relax levels";
  EXPECT_EQ(&skins.GetRelaxSkin(), &skins.m_relaxSkin);
}

// Relative luminance and contrast ratio as used for readable text on a background.
float Luminance(const eng::Color& c) {
  // Undoes the sRGB transfer curve, because the channel weights below apply to linear light. They
  // add up to 1, so white gives 1 and black 0.
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(const eng::Color& a, const eng::Color& b) {
  const float la = Luminance(a), lb = Luminance(b);
  // Taking the larger value first makes the argument order irrelevant. The 0.05 keeps the divisor
  // above zero for black: white on black is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(SkinManTest, ShippedThemesLoadCleanlyAndKeepWallsReadableAgainstRings) {
  SkinMan skins;
  testing::LogCapture log;
  skins.LoadSkinsFile(kThemesFile);
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
  ASSERT_GE(skins.m_list.size(), 8u);
  std::vector<Skin> all = skins.m_list;
  // The relax theme is kept outside m_list, so it joins a copy to pass the same checks.
  all.push_back(skins.m_relaxSkin);
  for (const Skin& s : all) {
    EXPECT_FALSE(s.name.empty());
    ASSERT_GE(s.objColors.size(), 2u) << s.name;
    for (const eng::Color& stop : s.objColors) {
      // For a black wall, 4.5 means every stop needs a luminance of at least 4.5 * 0.05 - 0.05 =
      // 0.175.
      EXPECT_GE(Contrast(s.colWall, stop), 4.5f) << s.name << ": wall against a ring colour";
      EXPECT_GE(Contrast(s.colBall, stop), 2.0f) << s.name << ": ball against a ring colour";
    }
    for (const eng::Color* c : {&s.colBG1, &s.colBG2, &s.colWall, &s.colBall})
      EXPECT_FALSE(*c == kHexFallbackColor) << s.name;
  }
}

TEST(SkinManTest, BrokenOrMissingFileGivesTheBuiltInThemesWithOneLine) {
  SkinMan builtIn;
  builtIn.SetBuiltInSkins();
  // The inputs are truncated JSON, a root that is not an object, and a valid document whose theme
  // list is empty. The last has a complete relax theme, so the empty list alone must trigger the
  // built-in set.
  for (const char* text : {"{\"themes\": [", "[]",
                           R"({"themes": [], "relax": {"colBG1": "#FFFFFF", "colBG2": "#FFFFFF", "colWall": "#000000",
                                        "colBall": "#0000FF", "objColors": ["#FFFFFF", "#000000"]}})"}) {
    SkinMan skins;
    testing::LogCapture log;
    if (auto doc = ParseContentJson(text, "test"))
      skins.ApplySkins(*doc, "test");
    else
      skins.SetBuiltInSkins();
    // Exactly one line also means that falling back adds no second message to the one that reports
    // the fault.
    EXPECT_EQ(log.lines.size(), 1u) << text << "\n" << log.Joined();
    ASSERT_EQ(skins.m_list.size(), builtIn.m_list.size()) << text;
    EXPECT_EQ(skins.m_list[0].name, builtIn.m_list[0].name);
  }
  SkinMan skins;
  testing::LogCapture log;
  skins.LoadSkinsFile("/nonexistent/themes.json");
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
  EXPECT_FALSE(skins.m_list.empty());
}

TEST(SkinManTest, BadThemeIsRepairedWithOneLineAndTheOthersStand) {
  SkinMan skins;
  testing::LogCapture log;
  const auto doc = ParseContentJson(R"({"themes": [
      {"name": "good", "colBG1": "#101010", "colBG2": "#202020", "colWall": "#000000", "colBall": "#FF0000",
       "objColors": ["#FFFFFF", "#EEEEEE"], "texture": "sky.png"},
      {"name": "bad", "colBG1": "#1010", "colBG2": 7, "colBall": "#FF0000", "colWall": "#000000",
       "objColors": ["#ABCDEF", "nope"]},
      "not a theme"],
    "relax": {"name": "relax", "colBG1": "#FFFFFF", "colBG2": "#FFFFFF", "colWall": "#000000", "colBall": "#0000FF",
              "objColors": ["#FFFFFF", "#F0F0F0", "#E0E0E0"]}})",
                                    "test");
  ASSERT_TRUE(doc);
  skins.ApplySkins(*doc, "test");
  ASSERT_EQ(skins.m_list.size(), 3u);
  // The second theme has three faults, two colours and one stop, yet adds one line; the entry that
  // is not an object adds the other.
  EXPECT_EQ(log.lines.size(), 2u) << "one line per bad theme:\n" << log.Joined();

  const Skin& good = skins.m_list[0];
  EXPECT_EQ(good.texture, "sky.png");
  EXPECT_TRUE(good.HasTexture());
  EXPECT_EQ(good.colObj1, eng::Color::White()) << "the designer slots are optional";

  const Skin& bad = skins.m_list[1];
  EXPECT_EQ(bad.colBG1, kHexFallbackColor);
  EXPECT_EQ(bad.colBG2, kHexFallbackColor);
  ASSERT_EQ(bad.objColors.size(), 2u) << "a single good stop is doubled";
  EXPECT_EQ(bad.objColors[0], bad.objColors[1]);

  // Even an entry that is not an object keeps its place in the list with two usable stops, so the
  // themes' indices, and with them the level mapping, do not move.
  EXPECT_EQ(skins.m_list[2].objColors.size(), 2u);
  EXPECT_EQ(skins.m_relaxSkin.objColors.size(), 3u);
}

}  // namespace
}  // namespace qp

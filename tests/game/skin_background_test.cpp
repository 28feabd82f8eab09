// The background's colours, pictures and fades, through a surface that records what it got.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "tower/bg_color.h"

namespace qp {
namespace {

// Stands in for the drawing side of the background and keeps what BGColor sends, so the tests can
// check the order and number of draws without a renderer. A colour draw arrives as two calls:
// "_Color0" opens a pair and "_Color1" completes the last one, so "_Color0" has to come first.
// ChangeColor sets up a fade and StepFade advances it by hand, and the tests clear colorPairs in
// between to see only the draws of one step. The two flags let a test take away the material or
// the sprite.
class RecordingSurface : public BackgroundSurface {
 public:
  bool material = true;
  bool sprite = true;
  std::vector<std::pair<eng::Color, eng::Color>> colorPairs;  // each "_Color0" with its "_Color1"
  std::map<std::string, float> floats;
  int offsetWrites = 0;
  std::vector<std::string> sprites;

  bool HasMaterial() const override { return material; }
  void SetMaterialColor(std::string_view property, const eng::Color& value) override {
    if (property == "_Color0") colorPairs.push_back({value, {}});
    if (property == "_Color1") colorPairs.back().second = value;
  }
  void SetMaterialFloat(std::string_view property, float value) override {
    floats[std::string(property)] = value;
    offsetWrites += property == "_Offset";
  }
  bool HasSprite() const override { return sprite; }
  void SetSprite(const std::string& texture) override { sprites.push_back(texture); }
  float TextureAspect(const std::string& texture) const override { return texture == "wide.png" ? 2.0f : 0.5f; }
};

struct Fixture {
  std::shared_ptr<RecordingSurface> surface = std::make_shared<RecordingSurface>();
  eng::Scene scene;
  BGColor* bg;
  Fixture() {
    // The component draws its starting colours and picture during this call, so _defTexture, set
    // afterwards, comes too late for that first picture.
    bg = scene.CreateObject("background")->AddComponent<BGColor>(surface);
    bg->_defTexture = "bg_default.png";
  }
};

// Four different colours, so a swapped pair or a start mistaken for a target fails the comparison.
const eng::Color kA{0, 0, 0, 1}, kB{1, 1, 1, 1}, kC{1, 0, 0, 1}, kD{0, 0, 1, 1};

TEST(SkinBackgroundTest, StartsShowingRedOverBlackAtOnce) {
  Fixture f;
  EXPECT_EQ(BGColor::Instance(), f.bg);
  ASSERT_EQ(f.surface->colorPairs.size(), 1u);
  EXPECT_EQ(f.surface->colorPairs[0].first, eng::Color::Red());
  EXPECT_EQ(f.surface->colorPairs[0].second, eng::Color::Black());
  EXPECT_EQ(f.surface->sprites, std::vector<std::string>{""}) << "set before the default picture is known";
}

TEST(SkinBackgroundTest, FadeShowsTheStartFirstAndTakesTheTargetsOverWithoutAnotherDraw) {
  Fixture f;
  // A time of zero puts the starting colours in place at once, which gives the next fade a known
  // start.
  f.bg->ChangeColor(kA, kB, 0);
  f.bg->ChangeColor(kC, kD, 1.0f);
  f.surface->colorPairs.clear();
  // Each step draws first and then adds its time. The fifth finds the fade at 1.0 and only stores
  // the targets, and the sixth has nothing left to do.
  for (int frame = 0; frame < 6; ++frame) f.bg->StepFade(0.25f);

  ASSERT_EQ(f.surface->colorPairs.size(), 4u) << "frames at t = 0, 0.25, 0.5, 0.75; none after the end";
  for (int k = 0; k < 4; ++k) {
    const float t = 0.25f * static_cast<float>(k);
    EXPECT_EQ(f.surface->colorPairs[k].first, eng::Lerp(kA, kC, t)) << "frame " << k;
    EXPECT_EQ(f.surface->colorPairs[k].second, eng::Lerp(kB, kD, t)) << "frame " << k;
  }
  EXPECT_EQ(f.bg->_c1, kC);
  EXPECT_EQ(f.bg->_c2, kD);
}

TEST(SkinBackgroundTest, ZeroOrNegativeTimeShowsTheColoursAtOnce) {
  for (float time : {0.0f, -1.0f}) {
    Fixture f;
    f.bg->ChangeColor(kC, kD, time);
    EXPECT_EQ(f.surface->colorPairs.back(), std::make_pair(kC, kD)) << time;
    EXPECT_EQ(f.bg->_c1, kC);
    f.surface->colorPairs.clear();
    f.bg->StepFade(0.1f);
    EXPECT_TRUE(f.surface->colorPairs.empty()) << "no fade left running";
  }
}

TEST(SkinBackgroundTest, SamePictureKeepsItsOffsetAndAnotherPictureGetsANewOne) {
  Fixture f;
  // A fixed seed makes the offsets repeatable, which the final check that two of them differ
  // relies on.
  eng::Random::InitState(3);
  f.bg->SetTexture("wide.png");
  EXPECT_EQ(f.surface->colorPairs.back(), std::make_pair(eng::Color::White(), eng::Color::White()));
  EXPECT_FLOAT_EQ(f.surface->floats["_RatioWH"], 2.0f);
  EXPECT_EQ(f.surface->sprites.back(), "wide.png");
  const float first = f.surface->floats["_Offset"];
  EXPECT_GE(first, -1.0f);
  EXPECT_LE(first, 1.0f);

  f.bg->SetTexture("wide.png");
  EXPECT_EQ(f.surface->offsetWrites, 1);
  f.bg->SetTexture("tall.png");
  EXPECT_FLOAT_EQ(f.surface->floats["_RatioWH"], 0.5f);
  f.bg->SetTexture("wide.png");
  // The count goes 1 for the first picture, 1 for its repeat, 2 for the tall one and 3 for the
  // return. Only the current picture is remembered, so coming back draws a new offset.
  EXPECT_EQ(f.surface->offsetWrites, 3);
  EXPECT_NE(f.surface->floats["_Offset"], first);
}

TEST(SkinBackgroundTest, ThemeWithAPictureNeverShowsItsColours) {
  Fixture f;
  Skin pictured;
  pictured.colBG1 = kC;
  pictured.colBG2 = kD;
  pictured.texture = "wide.png";
  f.surface->colorPairs.clear();
  f.bg->ApplySkin(pictured);
  // Looks at every draw made during ApplySkin, since even one frame of the theme's colours would
  // be a visible flash.
  for (const auto& pair : f.surface->colorPairs) {
    EXPECT_NE(pair.first, kC);
    EXPECT_NE(pair.second, kD);
  }
  Skin plain = pictured;
  plain.texture.clear();
  f.bg->ApplySkin(plain);
  EXPECT_EQ(f.surface->colorPairs.back(), std::make_pair(kC, kD));
  EXPECT_EQ(f.surface->sprites.back(), "bg_default.png");
}

TEST(SkinBackgroundTest, WithoutMaterialOrSpriteNothingIsDrawnAndNothingBreaks) {
  auto surface = std::make_shared<RecordingSurface>();
  surface->material = false;
  surface->sprite = false;
  // Built outside a scene, so Awake has to be called by hand.
  BGColor bg(surface);
  bg.Awake();
  bg.SetTexture("wide.png");
  bg.ChangeColor(kC, kD, 0.5f);
  bg.StepFade(1.0f);
  EXPECT_TRUE(surface->colorPairs.empty());
  EXPECT_TRUE(surface->sprites.empty());
  // The fade still runs its course without a material: one second is past its 0.5 s, and the
  // targets are stored.
  EXPECT_EQ(bg._c1, kC);

  // This one has no surface at all, not merely one that reports nothing to draw on.
  BGColor detached;
  detached.Awake();
  detached.RandColor();
  detached.StepFade(3.0f);
  // The expected pair is fixed at index 7, although this test sets no random seed.
  EXPECT_EQ(detached._c1, BGColor::GetC1(7));
  EXPECT_EQ(detached._c2, BGColor::GetC2(7));
}

}  // namespace
}  // namespace qp

// Banner sizes by device: density-independent heights to pixels (halves to even), the tablet
// rule for the larger banner, and the cover that reserves space under the banner on notched
// phones or whitens the banner's background elsewhere.
#include <gtest/gtest.h>

#include "ads/banner_cover.h"
#include "ads_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"

namespace {

using qp::BannerCover;

void Device(int w, int h, float dpi) {
  auto& d = eng::DeviceInfo::Instance();
  d.Reset();
  d.SetScreenSize(w, h);
  d.SetDpi(dpi);
}

class BannerSizes : public adstest::AdScene {};

TEST_F(BannerSizes, BannerHeightInPixelsRoundsHalvesToEven) {
  struct Case {
    float height, dpi, px;
  } cases[] = {
      {50, 420, 131},  // 131.25
      {50, 168, 52},   // 52.5 -> even below
      {50, 232, 72},   // 72.5 -> even below
      {50, 248, 78},   // 77.5 -> even above
      {90, 480, 270}, {50, 160, 50},
  };
  for (const auto& c : cases) {
    Device(1080, 1920, c.dpi);
    EXPECT_FLOAT_EQ(BannerCover::CalcBannerHeight(c.height), c.px) << c.height << " at " << c.dpi;
  }
}

TEST_F(BannerSizes, TheLargerBannerIsForTallScreensOfSevenInchesOrMore) {
  struct Case {
    int w, h;
    float dpi;
    int px;
    const char* what;
  } cases[] = {
      {1080, 1920, 420, 50, "a phone"},
      {1536, 2048, 320, 90, "a 8 inch tablet"},
      {1200, 1400, 300, 50, "under 7 inches"},
      {1400, 1400, 240, 50, "density 1.5 counts as 2: 1400 < 1440"},
      {1500, 2400, 400, 90, "density 2.5 counts as 2: 2400 >= 1440"},
      {2400, 1500, 400, 90, "turned: the longer side is the height"},
  };
  for (const auto& c : cases) {
    Device(c.w, c.h, c.dpi);
    EXPECT_EQ(BannerCover::CalculateMaxBannerHeightPx(), c.px) << c.what;
  }
}

TEST_F(BannerSizes, OnANotchedPhoneTheCoverReservesTheBannersSpacePlusTheModelsExtra) {
  struct Case {
    int w, h;
    float dpi, units;
  } cases[] = {
      // 50 dp at 458 dpi = 143 px; 1920 / 2436 × 143 = 112.71; + 80 for the X.
      {1125, 2436, 458, 1920.0f / 2436 * 143 + 80},
      // The same screen turned: still an X, measured along its longer side.
      {2436, 1125, 458, 1920.0f / 2436 * 143 + 80},
      // 12 mini: 50 dp at 476 dpi = 149 px (148.75); 1920 / 2340 × 149 + 77.
      {1080, 2340, 476, 1920.0f / 2340 * 149 + 77},
  };
  for (const auto& c : cases) {
    Device(c.w, c.h, c.dpi);
    auto* canvas = scene.CreateObject("GameCanvas")->AddComponent<eng::Canvas>();
    BannerCover* cover = BannerCover::Build(canvas);
    Step(0.05);  // the cover starts and subscribes
    ASSERT_TRUE(BannerCover::IsNotchedSeries());
    auto* img = cover->GetObject()->GetComponent<eng::UIImage>();
    EXPECT_FALSE(img->Enabled());
    StartAds();
    EXPECT_TRUE(img->Enabled()) << c.w << "x" << c.h;
    EXPECT_NEAR(cover->GetObject()->GetComponent<eng::RectTransform>()->SizeDelta().y, c.units, 0.01f) << c.w;
    cover->HideBanner();
    EXPECT_FALSE(img->Enabled());
    TearDown();
    SetUp();
  }
}

TEST_F(BannerSizes, ElsewhereTheBannerGetsAWhiteBackgroundAndNoCover) {
  Device(1080, 1920, 420);
  auto* canvas = scene.CreateObject("GameCanvas")->AddComponent<eng::Canvas>();
  BannerCover* cover = BannerCover::Build(canvas);
  Step(0.05);
  EXPECT_FALSE(BannerCover::IsNotchedSeries());
  StartAds();
  EXPECT_EQ(cover->m_bannerId, adstest::TestUnits().banner);
  EXPECT_FALSE(cover->GetObject()->GetComponent<eng::UIImage>()->Enabled());
}

}  // namespace

// The ring gradient of a theme, top ring to bottom ring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tower/skin.h"

namespace qp {
namespace {

// Checks that a depth from 0 to 1 is turned into a colour by splitting the range evenly between
// the stops and blending within one segment. The stops differ in alpha as well as in colour, so
// the tests also show that alpha is blended.
const eng::Color kStop0{1, 0, 0, 1};
const eng::Color kStop1{0, 1, 0, 0.5f};
const eng::Color kStop2{0, 0, 1, 0};

void ExpectColor(const eng::Color& got, const eng::Color& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
  EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

TEST(SkinColorTest, ThreeStopsBlendPerSegmentAndClampAtBothEnds) {
  Skin skin;
  skin.objColors = {kStop0, kStop1, kStop2};
  const float inf = std::numeric_limits<float>::infinity();
  // With three stops a segment is 0.5 long, so 0.6 lies (0.6 - 0.5) / 0.5 = 0.2 into the second
  // one.
  const std::pair<float, eng::Color> cases[] = {
      {-0.5f, kStop0},
      {0.0f, kStop0},
      {0.25f, eng::Lerp(kStop0, kStop1, 0.5f)},
      {0.5f, kStop1},
      {0.6f, eng::Lerp(kStop1, kStop2, 0.2f)},
      {1.0f, kStop2},
      {2.0f, kStop2},
      {-inf, kStop0},
      // An infinite quotient counts as the smallest integer: the first segment, at its end.
      {inf, kStop1},
      {std::nanf(""), kStop0},
  };
  for (auto [coeff, want] : cases) ExpectColor(skin.GetColor(coeff), want, "lenCoeff " + std::to_string(coeff));
}

TEST(SkinColorTest, TwoAndFiveStopsFollowTheSameRule) {
  Skin two;
  two.objColors = {eng::Color(0, 0, 0, 0), eng::Color(1, 1, 1, 1)};
  ExpectColor(two.GetColor(0.3f), eng::Color(0.3f, 0.3f, 0.3f, 0.3f), "two stops");

  Skin five;
  for (int k = 0; k < 5; ++k) five.objColors.emplace_back(k * 0.25f, 0, 0, 1);
  // Depth 0.6 lies 40 % into the third segment (0.5 .. 0.75).
  ExpectColor(five.GetColor(0.6f), eng::Color(0.6f, 0, 0, 1), "five stops");
  // 0.75 ends the third segment and begins the fourth, and must give the stop's own colour.
  ExpectColor(five.GetColor(0.75f), eng::Color(0.75f, 0, 0, 1), "five stops on a stop");
}

TEST(SkinColorTest, TooFewStopsDoNotCrash) {
  Skin none;
  // With no stops the result is white, and a single stop is returned unblended.
  EXPECT_EQ(none.GetColor(0.5f), eng::Color::White());
  Skin one;
  one.objColors = {kStop1};
  EXPECT_EQ(one.GetColor(0.9f), kStop1);
}

}  // namespace
}  // namespace qp

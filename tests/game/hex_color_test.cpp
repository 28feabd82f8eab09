// Colour texts of the designer files: what is read, and what is refused without a crash.
#include "base/hex_color.h"

#include <gtest/gtest.h>

#include "tests/game/tower_log_capture.h"
#include "tower/bg_color.h"

namespace qp {
namespace {

// Scales a channel byte to the 0 to 1 range: B(0x80) is 128 / 255, about 0.5019608, the value some
// rows below spell out.
constexpr float B(int byte) { return static_cast<float>(byte) / 255.0f; }

struct AcceptCase {
  const char* text;
  eng::Color color;
};

class HexAccept : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(HexAccept, ReadsTheChannels) {
  const AcceptCase c = GetParam();
  // The capture starts before the parse, so a warning about an accepted text fails the case.
  testing::LogCapture log;
  const eng::Color got = HexToColor(c.text);
  EXPECT_FLOAT_EQ(got.r, c.color.r);
  EXPECT_FLOAT_EQ(got.g, c.color.g);
  EXPECT_FLOAT_EQ(got.b, c.color.b);
  EXPECT_FLOAT_EQ(got.a, c.color.a);
  EXPECT_TRUE(log.lines.empty()) << log.Joined();
}

// Six digits leave alpha at 1, while eight carry it last: 00FF0080 is red 0, green 1, blue 0,
// alpha 128 / 255. The pair "F " reads as 0x0F.
INSTANTIATE_TEST_SUITE_P(
    Table, HexAccept,
    ::testing::Values(AcceptCase{"#FF8000", {1, 0.5019608f, 0, 1}}, AcceptCase{"0x00FF0080", {0, 1, 0, 0.5019608f}},
                      AcceptCase{"ff8000", {1, B(0x80), 0, 1}}, AcceptCase{"#2bC0e4", {B(0x2B), B(0xC0), B(0xE4), 1}},
                      AcceptCase{"  #102030\t", {B(0x10), B(0x20), B(0x30), 1}},
                      AcceptCase{"#F 8000", {B(0x0F), B(0x80), 0, 1}}, AcceptCase{"0x0xFF8000", {1, B(0x80), 0, 1}},
                      AcceptCase{"#00000000", {0, 0, 0, 0}}));

class HexReject : public ::testing::TestWithParam<const char*> {};

// Two lines are expected because ParseHexColor is silent and each of the two HexToColor calls logs
// one.
TEST_P(HexReject, GivesTheFallbackWithOneLine) {
  testing::LogCapture log;
  EXPECT_FALSE(ParseHexColor(GetParam()).has_value());
  EXPECT_EQ(HexToColor(GetParam()), kHexFallbackColor);
  EXPECT_EQ(BGColor::HexToColor(GetParam()), kHexFallbackColor);
  EXPECT_EQ(log.lines.size(), 2u) << log.Joined();
}

// "+1+2+3" and "#FF80\xC3\xA9" have six characters after any prefix, so a length check alone would
// let them through.
INSTANTIATE_TEST_SUITE_P(Table, HexReject,
                         ::testing::Values("", "#", "0x", "#FFF", "#FF800", "#FF80000", "#FF8000FF00", "#GG8000",
                                           "#FF80ZZ", "#FF  00", "-FF8000", "+1+2+3", "#FF80\xC3\xA9", "red",
                                           "#FF8000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));

}  // namespace
}  // namespace qp

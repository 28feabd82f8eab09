// The browser build's floating-point <charconv> (web/include/libcxx13_compat.h) against the
// real one of the native library: the same shortest text for every value, and the same parse
// (result, stop position, value) for every input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "web/include/libcxx13_compat.h"

namespace {

// The result isn't zero-terminated, so the text is cut at the returned pointer. 64 bytes leave
// room for the shortest form of any double.
template <class T>
std::string Ours(T v) {
  char buf[64];
  auto r = qp_libcxx_compat::ShortestToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

// The overload without a format or precision gives the shortest text that reads back as the same
// value.
template <class T>
std::string Real(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
void ExpectSameText(T v) {
  // The raw bits identify the failing value exactly. ASSERT_EQ returns from this helper only, so
  // the caller's loops carry on.
  ASSERT_EQ(Ours(v), Real(v)) << "value bits "
                              << std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(v);
}

TEST(LibcxxCompat, ShortestTextMatchesTheRealOneForChosenAndRandomValues) {
  // Many values sit around the switch between plain and exponent notation, where the shorter text
  // wins: 100 stays "100", but 1e5 becomes "1e+05". Others are both zeros, the smallest and
  // largest doubles and the infinities.
  for (double v : {0.0,
                   -0.0,
                   1.0,
                   0.1,
                   0.5,
                   2.5,
                   10.0,
                   100.0,
                   1e5,
                   1e6,
                   123456789.0,
                   1e16,
                   1e17,
                   1e21,
                   1e-5,
                   1e-7,
                   3.14159,
                   -2.75,
                   5e-324,
                   1.7976931348623157e308,
                   std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()})
    ExpectSameText(v);
  for (float v : {0.0f, 0.1f, 0.3f, 1.0f, 16777216.0f, 1e10f, 3.4028235e38f, 1e-45f, 0.2f, 42.5f, -7.125f})
    ExpectSameText(v);
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, unlike random numbers in a range, reach all exponents, including the very small
    // values.
    const float f = std::bit_cast<float>(uint32_t(random()));
    const double d = std::bit_cast<double>(random());
    // Bit patterns that are NaN or infinity are skipped.
    if (std::isfinite(f)) ExpectSameText(f);
    if (std::isfinite(d)) ExpectSameText(d);
    // Everyday numbers: scores, times, ratios.
    ExpectSameText(double(random() % 100000) / 100.0);
    // Eighths are exact in binary, up to 1249.875 here.
    ExpectSameText(float(random() % 10000) / 8.0f);
  }
}

// The text needs seven characters and the buffer holds three.
TEST(LibcxxCompat, TooSmallABufferIsReported) {
  char buf[3];
  auto r = qp_libcxx_compat::ShortestToChars(buf, buf + sizeof buf, 3.14159);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
}

TEST(LibcxxCompat, ParsingStopsAndFailsWhereTheRealOneDoes) {
  for (const char* text : {"1.5",
                           "-2.25e3",
                           "1e3x",
                           "12abc",
                           ".5",
                           "5.",
                           "+1",
                           " 1",
                           "",
                           "abc",
                           "-",
                           "0x10",
                           "-0x1",
                           "1e999",
                           "-1e999",
                           "1e-400",
                           "1e39",
                           "inf",
                           "-infinity",
                           "nan",
                           "0",
                           "-0",
                           "007",
                           "1e",
                           "1e+",
                           "3.4028235e38",
                           "123456789012345678901234567890"}) {
    const std::string s(text);
    double ourD = -1, realD = -1;
    auto ours = qp_libcxx_compat::StrtodFromChars(s.data(), s.data() + s.size(), ourD, std::chars_format::general);
    auto real = std::from_chars(s.data(), s.data() + s.size(), realD);
    EXPECT_EQ(ours.ec, real.ec) << '"' << text << "\" as double";
    // The stop position matters as much as the value: "12abc" stops after 2 characters, "0x10"
    // after the leading 0, and "+1" fails at 0.
    EXPECT_EQ(ours.ptr - s.data(), real.ptr - s.data()) << '"' << text << "\" as double";
    // Values are compared only after a successful parse, and NaN is left out because it never
    // equals itself.
    if (real.ec == std::errc() && !std::isnan(realD)) {
      EXPECT_EQ(ourD, realD) << '"' << text << '"';
    }

    // Floats have a narrower range, so "1e39" parses as a double but is out of range here.
    float ourF = -1, realF = -1;
    auto oursF = qp_libcxx_compat::StrtodFromChars(s.data(), s.data() + s.size(), ourF, std::chars_format::general);
    auto realFr = std::from_chars(s.data(), s.data() + s.size(), realF);
    EXPECT_EQ(oursF.ec, realFr.ec) << '"' << text << "\" as float";
    if (realFr.ec == std::errc() && !std::isnan(realF)) {
      EXPECT_EQ(ourF, realF) << '"' << text << "\" as float";
    }
  }
}

}  // namespace

// The --stats figures of a run come from fixed histograms: the 99th percentile must match what a
// sorted list of every frame gives, within the bins' half-percent, whatever the run's shape.
#include "app/run_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

namespace qp {
namespace {

float SortedP99(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
}

struct Shape {
  const char* name;
  std::vector<float> frames;
};

std::vector<Shape> Shapes() {
  std::mt19937 rng(7);
  std::vector<Shape> shapes;
  std::vector<float> steady;  // most frames near 0.1 ms, a few level starts of 2-4 ms
  for (int i = 0; i < 200000; ++i)
    steady.push_back(i % 150 == 0 ? std::uniform_real_distribution<float>(2, 4)(rng)
                                  : std::uniform_real_distribution<float>(0.05f, 0.15f)(rng));
  shapes.push_back({"steady play with level starts", steady});
  std::vector<float> wide;  // six decades, log-uniform
  for (int i = 0; i < 50000; ++i) wide.push_back(std::pow(10.0f, std::uniform_real_distribution<float>(-3, 3)(rng)));
  shapes.push_back({"six decades", wide});
  shapes.push_back({"one frame", {0.42f}});
  shapes.push_back({"all equal", std::vector<float>(1000, 1.25f)});
  std::vector<float> tail(99, 0.1f);  // the 100th frame is the slow one, and is the p99
  tail.push_back(80.0f);
  shapes.push_back({"one slow frame in a hundred", tail});
  return shapes;
}

TEST(FrameTimeSpread, MatchesTheSortedListOfEveryFrame) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    FrameTimeSpread spread;
    double sum = 0;
    for (float ms : s.frames) {
      spread.Add(ms);
      sum += ms;
    }
    EXPECT_EQ(spread.Count(), s.frames.size());
    EXPECT_FLOAT_EQ(spread.Max(), *std::max_element(s.frames.begin(), s.frames.end()));
    EXPECT_NEAR(spread.Mean(), sum / double(s.frames.size()), 1e-6 * spread.Max());
    const float exact = SortedP99(s.frames);
    EXPECT_NEAR(spread.P99(), exact, exact * 0.005 + 1e-6) << "exact " << exact;
  }
}

TEST(FrameTimeSpread, TimesOutsideTheBinsStayWithinWhatWasSeen) {
  FrameTimeSpread none;
  EXPECT_EQ(none.P99(), 0);
  EXPECT_EQ(none.Mean(), 0);

  FrameTimeSpread tiny;  // below the first bin: the percentile is clamped to the frames' range
  for (int i = 0; i < 100; ++i) tiny.Add(0.0001f);
  EXPECT_FLOAT_EQ(tiny.P99(), 0.0001f);

  FrameTimeSpread huge;  // a stall past the last bin
  huge.Add(0.1f);
  huge.Add(500000.0f);
  EXPECT_FLOAT_EQ(huge.Max(), 500000.0f);
  EXPECT_GT(huge.P99(), 0.09f);
  EXPECT_LE(huge.P99(), 500000.0f);

  FrameTimeSpread bad;  // a NaN or negative time counts as a frame of nothing
  bad.Add(std::numeric_limits<float>::quiet_NaN());
  bad.Add(-3.0f);
  EXPECT_EQ(bad.Count(), 2u);
  EXPECT_EQ(bad.Max(), 0);
  EXPECT_EQ(bad.Mean(), 0);
}

TEST(RunStats, ReportsFramesAndSpreadsAsJson) {
  RunStats stats;
  for (int i = 0; i < 1000; ++i) stats.AddFrame(i == 999 ? 0.010 : 0.0002, 0.0001, i % 3);
  const auto j = nlohmann::json::parse(stats.ToJson(16.6, 1.0));
  EXPECT_EQ(j["frames"], 1000);
  EXPECT_NEAR(j["sim_ms_max"].get<double>(), 10.0, 1e-4);
  EXPECT_NEAR(j["sim_ms_p99"].get<double>(), 0.2, 0.001);
  EXPECT_NEAR(j["sim_cpu_ms_mean"].get<double>(), 0.1, 1e-5);
  EXPECT_EQ(j["draw_calls_max"], 2);
  EXPECT_NEAR(j["draw_calls_per_frame"].get<double>(), 999.0 / 1000.0, 1e-5);
}

}  // namespace
}  // namespace qp

// Holding the play area from the start, on many seeds of level 1: the drop always ends within
// a few seconds, in a wall death or at the finish. The ball never hangs in mid-air after a ring
// broke, as it did when it met a plain part and a wall of one ring in the same physics step.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "harness_run.h"

using qptest::HarnessRun;
using qptest::RunResult;

namespace {

constexpr double kPress = 0.5;
constexpr double kSeconds = 6.0;

std::optional<double> FirstCall(const RunResult& r, const char* call) {
  const auto calls = r.Events("game", "call", call);
  if (calls.empty()) return std::nullopt;
  return calls.front()["t"].get<double>();
}

class HeldDropScenario : public ::testing::TestWithParam<int> {};

TEST_P(HeldDropScenario, EndsInACrashOrTheFinish) {
  HarnessRun h;
  const std::string script = h.WriteFile("script.jsonl", "{\"at\":" + std::to_string(kPress) + ",\"press\":true}\n");
  RunResult r = h.Run({"--seed", std::to_string(GetParam()), "--seconds", std::to_string(kSeconds), "--preset",
                       h.TermsAnswered(), "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto bricks = r.Events("game", "call", "onBrickCrash");
  ASSERT_FALSE(bricks.empty()) << "the held ball smashed nothing";
  const auto crash = FirstCall(r, "onCrash");
  const auto finish = FirstCall(r, "onFinish");
  ASSERT_TRUE(crash || finish) << "still held after " << kSeconds << " s with " << bricks.size()
                               << " rings smashed, the last at " << bricks.back()["t"].get<double>();
  const double end = std::min(crash.value_or(kSeconds), finish.value_or(kSeconds));
  // A drop at 6 units a second reaches a wall (or the bottom of the tower) well inside this.
  EXPECT_LT(end - kPress, 4.0);
  // A dead ball smashes nothing more and dies once.
  if (crash && !finish) {
    EXPECT_LE(bricks.back()["t"].get<double>(), *crash);
    EXPECT_EQ(r.Events("game", "call", "onCrash").size(), 1u);
  }
}

// Seeds 2, 5, 7, 9 and 11 meet a plain part and a wall of one ring in the same physics step.
INSTANTIATE_TEST_SUITE_P(Seeds, HeldDropScenario, ::testing::Range(1, 13),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace

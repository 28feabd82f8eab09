// The run figures of --stats that do not depend on the machine, for the runs bench/README.md
// measures: draw calls a frame (counted headless by the null device, the calls a GPU would get)
// and the most objects alive at once. The CPU figures of the same runs are benchmarks, not this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_run.h"

namespace {

using qptest::HarnessRun;

struct FiguresCase {
  const char* name;
  std::vector<std::string> args;
  const char* preset;  // written into the store first, or null
  int drawCallsLimit;  // the target in bench/README.md, for the mean and the worst frame
  int peakObjects;     // as measured on seed 1 (2027-01-04)
  bool bonus;          // the run must reach the bonus stage
};

// Peak objects are held to 3 % of the measured figure: a new visual's few objects move it by a
// handful, while a tower that is never destroyed or a stock that refills twice adds hundreds.
constexpr double kPeakSlack = 0.03;

TEST(RunFigures, DrawCallsStayInTheirTargetsAndObjectsAtTheirMeasuredPeak) {
  const std::vector<FiguresCase> cases = {
      {"play, level 1", {"--seconds", "8"}, nullptr, 40, 2525, false},
      {"a bonus stage", {"--seconds", "40"}, R"({"curr_level": 2, "cupp_balls": 9})", 60, 2617, true},
      {"ten minutes", {"--seconds", "600"}, nullptr, 60, 2885, true},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessRun h;
    std::vector<std::string> args = {"--autoplay", "--seed", "1", "--stats"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.preset) args.insert(args.end(), {"--preset", h.WriteFile("preset.json", c.preset)});
    const auto r = h.Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string line = r.stdoutText.substr(r.stdoutText.rfind('{'));
    const auto stats = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(stats.is_object()) << r.stdoutText;
    ASSERT_TRUE(stats.contains("draw_calls_max")) << line;
    EXPECT_EQ(!r.Events("game", "call", "onFinishFirst").empty(), c.bonus) << "the bonus stage was played";
    EXPECT_GT(stats["draw_calls_max"].get<int>(), 5) << "the frames drew the game";
    EXPECT_LE(stats["draw_calls_per_frame"].get<double>(), c.drawCallsLimit) << line;
    EXPECT_LE(stats["draw_calls_max"].get<int>(), c.drawCallsLimit) << line;
    EXPECT_NEAR(stats["peak_objects"].get<double>(), c.peakObjects, c.peakObjects * kPeakSlack) << line;
  }
}

}  // namespace

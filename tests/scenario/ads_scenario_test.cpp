// The ads through the real program: the mediation service's life cycle in the trace, a format
// that always fails being retried every 2 s without touching the rest of the run, the banner's
// refresh, and the harness's run-time change of states.
#include <gtest/gtest.h>

#include "harness_run.h"

using qptest::HarnessRun;

namespace {

std::vector<double> Times(const qptest::RunResult& r, const std::string& format, const std::string& event) {
  std::vector<double> t;
  for (const auto& e : r.Events("ad", "format", format))
    if (e["event"] == event) t.push_back(e["t"].get<double>());
  return t;
}

// The ads start once consent is settled: the terms popup was answered before (an earlier install).
std::vector<std::string> Answered(const HarnessRun& h, std::vector<std::string> args) {
  args.push_back("--preset");
  args.push_back(h.WriteFile("answered.json", R"({"cons":1})"));
  return args;
}

}  // namespace

TEST(AdsScenario, AFormatThatAlwaysFailsIsRetriedEveryTwoSecondsWithNoEffectOnPlay) {
  HarnessRun first, second;  // both a first launch
  auto ok = first.Run(Answered(first, {"--seconds", "9", "--seed", "3"}));
  auto failing = second.Run(Answered(second, {"--seconds", "9", "--seed", "3", "--ads", "interstitial=fail"}));
  ASSERT_EQ(failing.exitCode, 0) << failing.stderrText;
  const auto loads = Times(failing, "interstitial", "load");
  ASSERT_GE(loads.size(), 4u);
  for (size_t i = 1; i < loads.size(); ++i) EXPECT_NEAR(loads[i] - loads[i - 1], 2.0, 0.05) << i;
  EXPECT_EQ(Times(failing, "interstitial", "load_failed").size(), loads.size());
  EXPECT_TRUE(Times(failing, "interstitial", "loaded").empty());
  EXPECT_EQ(Times(failing, "rewarded", "loaded").size(), 1u) << "the other formats load as usual";
  // Everything but the ads themselves runs as in a run whose ads all fill.
  auto notAds = [](const qptest::RunResult& r) {
    std::vector<std::string> lines;
    for (const auto& e : r.trace)
      if (e["ev"] != "ad" && !(e["ev"] == "analytics" && e["name"] == "purchase")) lines.push_back(e.dump());
    return lines;
  };
  EXPECT_EQ(notAds(failing), notAds(ok));
}

TEST(AdsScenario, TheBannerRefreshesEveryTenSecondsAndAScriptCanStopItsFill) {
  HarnessRun h;
  const std::string script = h.WriteFile("s.jsonl", "{\"at\":15.0,\"ads\":\"banner=none\"}\n");
  auto r = h.Run(Answered(h, {"--seconds", "32", "--script", script}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto loaded = Times(r, "banner", "loaded");
  ASSERT_EQ(loaded.size(), 2u) << "at start and after 10 s; none from 15 s on";
  EXPECT_NEAR(loaded[1] - loaded[0], 10.0, 0.05);
  EXPECT_EQ(Times(r, "banner", "revenue").size(), 2u);
}

// The ads through the real program, driven as a player would: the interstitial pacing at the
// opportunities between levels (a new player's first two, two 20 s apart, after a granted reward,
// the interval of the player's day, after a forced show that found nothing), a rewarded video
// closed early, an interstitial that fails to display, a format that always fails being retried
// every 2 s without touching the rest of the run, the banner's refresh, and the harness's
// run-time change of states.
// An opportunity is a tap on the game-over screen's restart (UIProc.onClickSmartRestart): it counts
// in "ad_counter", and when an interstitial shows the level goes on when the ad closes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness_run.h"

using qptest::HarnessRun;
using qptest::RunResult;

namespace {

std::string Script(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string At(double t, const std::string& action) { return "{\"at\":" + std::to_string(t) + "," + action + "}"; }

// One try at the level that ends on an opportunity: hold from t until the ball hits a wall
// (with this seed every try below ends in a crash well within 2 s), release, take "no thanks"
// if a continue is offered (ignored otherwise), and tap restart at t + 3.7.
std::vector<std::string> Attempt(double t) {
  return {At(t, R"("press":true)"), At(t + 3.0, R"("press":false)"),
          At(t + 3.5, R"("click":"WndGameOver.onClickContinueCancel")"),
          At(t + 3.7, R"("click":"UIProc.onClickSmartRestart")")};
}

std::vector<std::string> Attempts(std::vector<std::string> lines, const std::vector<double>& starts) {
  for (double t : starts)
    for (auto& l : Attempt(t)) lines.push_back(l);
  return lines;
}

std::vector<double> Times(const qptest::RunResult& r, const std::string& format, const std::string& event) {
  std::vector<double> t;
  for (const auto& e : r.Events("ad", "format", format))
    if (e["event"] == event) t.push_back(e["t"].get<double>());
  return t;
}

// The ads start once consent is settled: the terms popup was answered before (an earlier
// install); `more` adds further stored values ("ad_counter" of a player with some history).
std::vector<std::string> Answered(const HarnessRun& h, std::vector<std::string> args, const std::string& more = "") {
  args.push_back("--preset");
  args.push_back(h.WriteFile("answered.json", "{\"cons\":1" + (more.empty() ? "" : "," + more) + "}"));
  return args;
}

// The opportunities: game times of the "ad_counter" writes.
std::vector<double> Opportunities(const RunResult& r) {
  std::vector<double> t;
  for (const auto& e : r.Events("store", "key", "ad_counter")) t.push_back(e["t"].get<double>());
  return t;
}

std::vector<int> Counter(const RunResult& r) {
  std::vector<int> n;
  for (const auto& e : r.Events("store", "key", "ad_counter")) n.push_back(e["value"].get<int>());
  return n;
}

// Times of one game call.
std::vector<double> Calls(const RunResult& r, const std::string& call) {
  std::vector<double> t;
  for (const auto& e : r.Events("game", "call", call)) t.push_back(e["t"].get<double>());
  return t;
}

bool Has(const std::vector<double>& times, double t) {
  for (double x : times)
    if (std::abs(x - t) < 1e-6) return true;
  return false;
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

TEST(AdsScenario, ANewPlayersFirstOpportunityShowsNothingAndTheSecondAnInterstitial) {
  HarnessRun h;
  // A first launch: the player accepts the terms popup, then loses twice.
  const auto lines = Attempts({At(0.1, R"("click":"GDPRWindowController.onClickAccept")")}, {1.0, 6.0});
  auto r = h.Run({"--seconds", "11", "--seed", "3", "--script", h.WriteFile("s.jsonl", Script(lines))});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.Events("click", "target", "GDPRWindowController.onClickAccept").size(), 1u);
  ASSERT_EQ(Calls(r, "onCrash").size(), 2u);
  EXPECT_EQ(Counter(r), (std::vector<int>{1, 2})) << "both opportunities count, shown or not";
  const auto at = Opportunities(r);
  ASSERT_EQ(at.size(), 2u);

  const auto shows = Times(r, "interstitial", "show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_DOUBLE_EQ(shows[0], at[1]) << "opportunity 0 shows nothing, opportunity 1 an interstitial";
  ASSERT_EQ(Times(r, "interstitial", "hidden").size(), 1u);
  const double closed = Times(r, "interstitial", "hidden")[0];
  EXPECT_NEAR(closed - shows[0], 1.0, 0.02) << "on screen for --ad-seconds";
  // Without an ad the level restarts at the tap; with one it goes on when the ad closes.
  const auto restarts = Calls(r, "Restart");
  EXPECT_TRUE(Has(restarts, at[0]));
  EXPECT_FALSE(Has(restarts, at[1]));
  EXPECT_TRUE(Has(restarts, closed));
  const auto impression = r.Events("analytics", "name", "AdImpression");
  ASSERT_EQ(impression.size(), 1u);
  EXPECT_EQ(impression[0]["params"].dump(), R"({"ad_type":"interstitial","day":0,"counter":1})");
  ASSERT_EQ(r.Events("store", "key", "ad_impr_interstitial").size(), 1u);
  EXPECT_EQ(r.Events("store", "key", "ad_impr_interstitial")[0]["value"], 1);
}

TEST(AdsScenario, TwoOpportunities20SecondsApartShowOneInterstitialAndTheNextWaitsTheFull35) {
  HarnessRun h;
  // A player past the first opportunity, with the default interval of 35 s.
  const auto lines = Attempts({}, {0.5, 20.5, 40.5});
  auto r = h.Run(Answered(h, {"--seconds", "45", "--seed", "3", "--script", h.WriteFile("s.jsonl", Script(lines))},
                          R"("ad_counter":1)"));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto at = Opportunities(r);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[1] - at[0], 20.0, 1e-6);
  const auto shows = Times(r, "interstitial", "show");
  EXPECT_EQ(shows, (std::vector<double>{at[0], at[2]})) << "the one 20 s later shows nothing";
  ASSERT_FALSE(Times(r, "interstitial", "hidden").empty());
  EXPECT_GE(at[2] - Times(r, "interstitial", "hidden")[0], 35.0);
  EXPECT_TRUE(Has(Calls(r, "Restart"), at[1])) << "the player goes on at once";
}

TEST(AdsScenario, AGrantedRewardPostponesTheNextInterstitialByAFullInterval) {
  // Remote pacing: 10 s between interstitials. In the shop the player watches a rewarded video
  // for a random skin, closes the shop and loses twice.
  auto run = [](bool watch) {
    HarnessRun h;
    std::vector<std::string> lines = {At(0.5, R"("click":"WndMainMenu.onClickShop")"),
                                      At(3.0, R"("click":"wndShop.onClickClose")")};
    if (watch) lines.push_back(At(1.0, R"("click":"wndShop.onClickRandom")"));
    lines = Attempts(lines, {3.5, 8.5});  // (the program orders a script by time)
    const std::string remote = h.WriteFile("remote.json", R"({"ad_interstitial_interval_day_x":10})");
    auto r = h.Run(Answered(
        h, {"--seconds", "14", "--seed", "3", "--remote", remote, "--script", h.WriteFile("s.jsonl", Script(lines))},
        R"("ad_counter":5)"));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  };
  const auto watched = run(true);
  const auto reward = Times(watched, "rewarded", "reward");
  ASSERT_EQ(reward.size(), 1u);
  ASSERT_EQ(watched.Events("store", "key", "ad_impr_rewarded").size(), 1u);
  const auto at = Opportunities(watched);
  ASSERT_EQ(at.size(), 2u);
  ASSERT_LT(at[0] - reward[0], 10.0);
  ASSERT_GE(at[1] - reward[0], 10.0);
  EXPECT_EQ(Times(watched, "interstitial", "show"), (std::vector<double>{at[1]}))
      << "nothing within 10 s of the reward; shown once the full interval has passed";

  // The same taps without the video: the first opportunity shows one (the first check of a
  // launch passes).
  const auto plain = run(false);
  ASSERT_EQ(Opportunities(plain), at);
  EXPECT_EQ(Times(plain, "interstitial", "show"), (std::vector<double>{at[0]}));
}

TEST(AdsScenario, TheIntervalIsTheRemoteValueOfThePlayersDay) {
  // Remote pacing: 100 s on the day of first launch and by default, 5 s on day 2. The device
  // clock moves two days on between the second and the third opportunity.
  HarnessRun h;
  std::vector<std::string> lines = Attempts({}, {0.5, 5.5, 10.5});
  lines.push_back(At(10.2, R"("clock":172800)"));
  const std::string remote = h.WriteFile(
      "remote.json",
      R"({"ad_interstitial_interval_day0":100,"ad_interstitial_interval_day2":5,"ad_interstitial_interval_day_x":100})");
  auto r = h.Run(Answered(h,
                          {"--seconds", "15", "--seed", "3", "--now", "2026-05-04T10:00:00", "--remote", remote,
                           "--script", h.WriteFile("s.jsonl", Script(lines))},
                          R"("ad_counter":1)"));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto at = Opportunities(r);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(Times(r, "interstitial", "show"), (std::vector<double>{at[0], at[2]}))
      << "5 s after the first close: within day 0's 100 s, past day 2's 5 s";
  std::vector<int> days;
  for (const auto& e : r.Events("analytics", "name", "AdImpression")) days.push_back(e["params"]["day"].get<int>());
  EXPECT_EQ(days, (std::vector<int>{0, 2}));
}

TEST(AdsScenario, ARewardedVideoClosedEarlyPaysNothingButTheSoundComesBack) {
  // Level 1 from 3.1 s with this seed: a crash after more than ten rings, so continue is offered;
  // the player asks for the video, which is closed half-way, then taps restart.
  const std::string script = Script({At(3.1, R"("press":true)"), At(5.0, R"("click":"UIProc.onClickContinue")"),
                                     At(5.5, R"("press":false)"), At(6.5, R"("click":"UIProc.onClickSmartRestart")")});
  auto run = [&](const std::string& rewarded) {
    HarnessRun h;
    auto r = h.Run(Answered(h, {"--seconds", "8", "--seed", "3", "--ads", "rewarded=" + rewarded, "--script",
                                h.WriteFile("s.jsonl", script)}));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  };
  const auto early = run("early");
  ASSERT_EQ(Calls(early, "onCrash").size(), 1u);
  ASSERT_GT(early.Events("game", "call", "onCrash")[0]["killed"].get<int>(), 10);
  ASSERT_EQ(Times(early, "rewarded", "shown").size(), 1u);
  ASSERT_EQ(Times(early, "rewarded", "hidden").size(), 1u);
  const double shown = Times(early, "rewarded", "shown")[0], hidden = Times(early, "rewarded", "hidden")[0];
  EXPECT_NEAR(hidden - shown, 0.5, 0.02);
  EXPECT_TRUE(Times(early, "rewarded", "reward").empty());
  EXPECT_TRUE(Calls(early, "Continue").empty()) << "no continue without the reward";
  EXPECT_TRUE(early.Events("analytics", "name", "REWARDED_OK").empty());
  EXPECT_TRUE(early.Events("store", "key", "ad_impr_rewarded").empty());
  EXPECT_EQ(early.Events("click", "target", "UIProc.onClickSmartRestart").size(), 1u) << "the offer is used up";
  // The game's sound is off while the video is up and back once it is gone: the menu's ball
  // bounces with its sound again after the restart.
  size_t during = 0, after = 0;
  for (const auto& e : early.Events("sound")) {
    const double t = e["t"].get<double>();
    if (t >= shown && t <= hidden) ++during;
    if (t > hidden) ++after;
  }
  EXPECT_EQ(during, 0u);
  EXPECT_GE(after, 2u);

  // The same taps with a video watched to the end: the reward continues the level.
  const auto watched = run("ready");
  EXPECT_EQ(Times(watched, "rewarded", "reward").size(), 1u);
  EXPECT_EQ(Calls(watched, "Continue").size(), 1u);
  ASSERT_EQ(watched.Events("store", "key", "ad_impr_rewarded").size(), 1u);
}

TEST(AdsScenario, AForcedInterstitialThatFindsNothingMovesTheStartOneOpportunityLater) {
  // Remote pacing: forced at opportunity 3, paced from 4, no interval. The player has had three
  // opportunities; at the fourth (number 3) no interstitial has loaded; one is ready from 4.5 s.
  auto run = [](bool missing) {
    HarnessRun h;
    std::vector<std::string> lines = Attempts({}, {0.5, 5.5, 10.5});
    std::vector<std::string> args = {
        "--seconds",
        "16",
        "--seed",
        "3",
        "--remote",
        h.WriteFile("remote.json", R"({"ad_interstitial_show_at_level":3,)"
                                   R"("ad_interstitial_start_at":4,"ad_interstitial_interval_day_x":0})")};
    if (missing) {
      lines.push_back(At(4.5, R"("ads":"interstitial=ready")"));
      args.insert(args.end(), {"--ads", "interstitial=none"});
    }
    args.insert(args.end(), {"--script", h.WriteFile("s.jsonl", Script(lines))});
    auto r = h.Run(Answered(h, args, R"("ad_counter":3)"));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  };
  const auto failed = run(true);
  EXPECT_EQ(Counter(failed), (std::vector<int>{4, 5, 6}));
  const auto at = Opportunities(failed);
  ASSERT_EQ(at.size(), 3u);
  const auto loaded = Times(failed, "interstitial", "loaded");
  ASSERT_FALSE(loaded.empty());
  ASSERT_LT(loaded[0], at[1]) << "one is ready from the second opportunity on";
  EXPECT_EQ(Times(failed, "interstitial", "show"), (std::vector<double>{at[2]}))
      << "number 4 is now below the start; number 5 shows";

  // With one ready all along: the forced one shows, and so does number 4.
  const auto ready = run(false);
  ASSERT_EQ(Opportunities(ready).size(), 3u);
  const auto readyAt = Opportunities(ready);
  EXPECT_EQ(Times(ready, "interstitial", "show"), readyAt);
}

TEST(AdsScenario, AnInterstitialThatFailsToDisplayLetsTheRestartGoOn) {
  // The request is taken, the display fails and no close follows: the game goes on with the
  // restart at once, as if no ad had been ready; nothing was shown, so no impression. The next
  // tap is a new opportunity inside the interval of the failed request.
  HarnessRun h;
  std::vector<std::string> lines = Attempt(0.5);
  lines.push_back(At(5.0, R"("click":"UIProc.onClickSmartRestart")"));
  auto r = h.Run(Answered(h,
                          {"--seconds", "6", "--seed", "3", "--ads", "interstitial=nodisplay", "--script",
                           h.WriteFile("s.jsonl", Script(lines))},
                          R"("ad_counter":1)"));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto at = Opportunities(r);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(Times(r, "interstitial", "show"), (std::vector<double>{at[0]}));
  EXPECT_EQ(Times(r, "interstitial", "display_failed").size(), 1u);
  EXPECT_TRUE(Times(r, "interstitial", "shown").empty());
  EXPECT_TRUE(Times(r, "interstitial", "hidden").empty());
  EXPECT_TRUE(r.Events("store", "key", "ad_impr_interstitial").empty());
  EXPECT_TRUE(Has(Calls(r, "Restart"), at[0])) << "the tap that met the failed display restarts the level";
}

// The interstitial pacing rule and the facade's life cycles, on the house ads service in a
// small scene: opportunities, the interval from the last show, close or reward, the forced
// opportunity and its shift, per-day intervals, impression counters and events, the order of
// the game's callbacks, and revenue.
#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

using adstest::AdScene;
using qp::ADs;
using qp::Stats;

// Sets up opportunities, clock and ad states, then checks when an interstitial may come and what
// the game hears about it. Opportunity asks the facade for a paced show and keeps two tallies:
// closes, raised by the continuation, and continuedAtOnce, raised when the request is refused and
// the caller must go on by itself. The facade's decisions rest on Stats, which holds the
// opportunity counter and the time of the last show, so tests either play up to a situation or
// write those values directly. Under harness timing a card ends by itself, and a step of 1.2 s
// covers it.
class AdsPacing : public AdScene {
 protected:
  // One opportunity; counts the continuation the way the screen controller runs it.
  bool Opportunity() {
    const bool shown = ADs::ShowInterstitialAuto([this] { ++closes; });
    if (!shown) ++continuedAtOnce;
    return shown;
  }
  int closes = 0;
  int continuedAtOnce = 0;
};

TEST_F(AdsPacing, NewPlayerSkipsTheFirstOpportunityAndSeesTheSecond) {
  StartAds();
  ASSERT_TRUE(ADs::HasInterstitial());
  EXPECT_FALSE(Opportunity()) << "opportunity 0 of a new player";
  EXPECT_EQ(Stats::Instance().adCounter(), 1);
  EXPECT_TRUE(Opportunity()) << "opportunity 1 with an interstitial ready";
  EXPECT_EQ(Stats::Instance().adCounter(), 2);
  EXPECT_EQ(closes, 0) << "the continuation waits for the close";
  Step(1.2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(continuedAtOnce, 1);
  // The same impression is counted twice, in a stored total and in a separate daily variable.
  EXPECT_EQ(Stats::Instance().GetParamInt(ADs::kImprInterstitial, 0), 1);
  EXPECT_EQ(Stats::Instance().GetTempVarInt(ADs::kImprInterstitialDaily, 0), 1);
}

TEST_F(AdsPacing, NothingReadyStillCountsTheOpportunity) {
  // The load never answers, so both refusals come from having no ad, yet the counter must still
  // move on.
  service->ApplyStates("interstitial=none");
  StartAds();
  EXPECT_FALSE(Opportunity());
  EXPECT_FALSE(Opportunity());
  EXPECT_EQ(Stats::Instance().adCounter(), 2);
  EXPECT_EQ(continuedAtOnce, 2);
}

TEST_F(AdsPacing, TheIntervalRunsFromTheCloseAndEndsAfterThirtyFiveSeconds) {
  StartAds();
  Opportunity();
  ASSERT_TRUE(Opportunity());
  Step(1.2);  // shown and closed
  const int closedAt = Stats::Instance().GetTempVarInt(ADs::kLastShowTime, -1);
  // The show began at about 0.1 s of run time, which is 0 in whole seconds. A value of 1 or more
  // must therefore have been written at the close.
  ASSERT_GE(closedAt, 1);
  Step(20);
  EXPECT_FALSE(Opportunity()) << "20 s after the close";
  // The step is the distance to a target time. With closedAt 1 the target is 35.5 s, and 35 - 1 =
  // 34 whole seconds are too few; the next target, 36.1 s, gives 36 - 1 = 35. The refused requests
  // in between must not restart the interval.
  Step(closedAt + 34.5 - eng::Time::RealTime());
  EXPECT_FALSE(Opportunity()) << "34 whole seconds after the close";
  Step(closedAt + 35.1 - eng::Time::RealTime());
  EXPECT_TRUE(Opportunity()) << "35 s after the close";
}

TEST_F(AdsPacing, AGrantedRewardPostponesTheNextInterstitialByAFullInterval) {
  StartAds();
  // Uses up the opportunity a new player never gets an ad on, so that later refusals can come only
  // from the interval.
  Opportunity();  // opportunity 0
  Step(10);
  int rewards = 0;
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int value) {
    ++rewards;
    EXPECT_EQ(value, 0);
  }));
  Step(1.2);
  ASSERT_EQ(rewards, 1);
  const int rewardedAt = Stats::Instance().GetTempVarInt(ADs::kLastShowTime, -1);
  // The video was opened after 10 s, so the stored time belongs to the reward and not to the start
  // of the run.
  EXPECT_GE(rewardedAt, 10);
  Step(rewardedAt + 34.5 - eng::Time::RealTime());
  EXPECT_FALSE(Opportunity()) << "the first paced opportunity waits for the reward's interval";
  Step(rewardedAt + 35.1 - eng::Time::RealTime());
  EXPECT_TRUE(Opportunity());
}

TEST_F(AdsPacing, AFailedForcedShowMovesTheStartThresholdForTheLaunch) {
  Remote({{"ad_interstitial_show_at_level", 3}, {"ad_interstitial_start_at", 6}});
  Stats::Instance().adCounter(3);
  service->ApplyStates("interstitial=none");
  StartAds();
  EXPECT_FALSE(Opportunity()) << "forced at 3, nothing ready";
  // The shift is subtracted from the start threshold: 6 - (-1) = 7. The counter is then set to 6
  // and refused, rises to 7 and passes, and ends at 8. The last show also proves that the failed
  // forced one started no interval.
  EXPECT_EQ(ADs::InterShift(), -1);
  service->ApplyStates("interstitial=ready");
  Step(0.1);
  ASSERT_TRUE(ADs::HasInterstitial());
  Stats::Instance().adCounter(6);
  EXPECT_FALSE(Opportunity()) << "6 is below the moved threshold 7";
  EXPECT_TRUE(Opportunity()) << "7 reaches it";
  EXPECT_EQ(Stats::Instance().adCounter(), 8);
}

TEST_F(AdsPacing, AForcedOpportunityIgnoresTheInterval) {
  Remote({{"ad_interstitial_show_at_level", 2}});
  StartAds();
  Opportunity();
  ASSERT_TRUE(Opportunity());  // 1: paced
  Step(1.2);
  EXPECT_TRUE(Opportunity()) << "2 is forced although the interval has not passed";
  // The shift stays at 0 because the forced show succeeded.
  EXPECT_EQ(ADs::InterShift(), 0);
}

TEST_F(AdsPacing, TheIntervalOfTheDayComesFromItsOwnKeyThenTheDefaultKeyThen35) {
  struct Case {
    nlohmann::json remote;
    int interval;
  } cases[] = {
      {{{"ad_interstitial_interval_day2", 10}, {"ad_interstitial_interval_day_x", 20}}, 10},
      {{{"ad_interstitial_interval_day1", 10}, {"ad_interstitial_interval_day_x", 20}}, 20},
      {nlohmann::json::object(), 35},
  };
  for (const auto& c : cases) {
    // Each case needs a store with no history, so that the player's first day is recorded afresh.
    // The remote settings object outlives this restart, which is why an answer is given for every
    // case, even the empty one.
    TearDown();
    SetUp();
    Remote(c.remote);
    // Moves the calendar after SetUp has recorded the first day, which makes this day 2. Run time,
    // which the interval is measured in, stays as it was.
    clock.Shift(2 * 86400.0);
    ASSERT_EQ(Stats::Instance().DaysFromStart(), 2);
    StartAds();
    Stats::Instance().adCounter(1);
    Step(1);
    const int now = int(eng::Time::RealTime());
    // Writes the last show into the past instead of waiting. With an interval of 10 and now at 1,
    // the stored -8 leaves 9 s elapsed and is refused, while -9 leaves 10 s and passes. No frame
    // runs between the two requests, so now holds for both.
    Stats::Instance().SetTempVar(ADs::kLastShowTime, now - (c.interval - 1));
    EXPECT_FALSE(Opportunity()) << c.remote.dump();
    Stats::Instance().SetTempVar(ADs::kLastShowTime, now - c.interval);
    EXPECT_TRUE(Opportunity()) << c.remote.dump();
  }
}

TEST_F(AdsPacing, InterstitialLifeCycleInOrder) {
  std::vector<std::string> calls;
  ADs::SubscribeShown([&](bool rewarded) { calls.push_back(rewarded ? "shown rewarded" : "shown"); });
  ADs::SubscribeHidden([&](bool rewarded) { calls.push_back(rewarded ? "hidden rewarded" : "hidden"); });
  StartAds();
  // Drops what the start itself reported, so that the indexes below begin at this show.
  analytics.clear();
  ASSERT_TRUE(ADs::ShowInterstitial([&] { calls.push_back("close"); }));
  Step(0.05);
  ASSERT_EQ(calls, std::vector<std::string>{"shown"});
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_EQ(analytics[0], R"(Analytics AdImpression {"ad_type":"interstitial","day":0,"counter":1})");
  EXPECT_EQ(analytics[1], R"(YaMetrica video_ads_watch {"ad_type":"interstitial"})");
  EXPECT_EQ(Count("interstitial:load"), 2) << "the next one is asked for as soon as this one is up";
  Step(1.2);
  // The subscribers hear of the end before the continuation runs, so the game has its sound back
  // when it goes on.
  EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden", "close"}));
  EXPECT_TRUE(ADs::HasInterstitial()) << "a fresh one was loaded";
}

TEST_F(AdsPacing, RewardIsPaidBeforeTheGameGetsItsSoundBack) {
  std::vector<std::string> calls;
  ADs::SubscribeShown([&](bool rewarded) { calls.push_back(rewarded ? "shown rewarded" : "shown"); });
  ADs::SubscribeHidden([&](bool rewarded) { calls.push_back(rewarded ? "hidden rewarded" : "hidden"); });
  StartAds();
  ASSERT_TRUE(ADs::HasRewardedVideo());
  analytics.clear();
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { calls.push_back("reward"); }));
  Step(1.2);
  EXPECT_EQ(calls, (std::vector<std::string>{"shown rewarded", "reward", "hidden rewarded"}));
  EXPECT_EQ(Stats::Instance().GetParamInt(ADs::kImprRewarded, 0), 1);
  ASSERT_FALSE(analytics.empty());
  EXPECT_EQ(analytics[0], R"(Analytics AdImpression {"ad_type":"rewarded","day":0,"counter":1})");
  EXPECT_EQ(Count("rewarded:reward"), 1);
}

TEST_F(AdsPacing, ARewardedVideoClosedEarlyPaysNothingButSoundComesBack) {
  std::vector<std::string> calls;
  ADs::SubscribeShown([&](bool rewarded) { calls.push_back(rewarded ? "shown rewarded" : "shown"); });
  ADs::SubscribeHidden([&](bool rewarded) { calls.push_back(rewarded ? "hidden rewarded" : "hidden"); });
  StartAds();
  struct Case {
    const char* how;
    const char* state;
    bool tapClose;
  } cases[] = {
      {"the viewer closes early", "rewarded=early", false},
      {"the player taps close", "rewarded=ready", true},
  };
  for (auto& c : cases) {
    calls.clear();
    service->ApplyStates(c.state);
    Step(0.1);
    ASSERT_TRUE(ADs::HasRewardedVideo()) << c.how;
    ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { calls.push_back("reward"); })) << c.how;
    if (c.tapClose) {
      // Closes the card well before its end, through the handler the button uses.
      Step(0.3);
      service->onClickClose();
    }
    Step(1.2);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown rewarded", "hidden rewarded"})) << c.how;
    // The rewarded impression is counted with the reward and not with the display, so a video that
    // was shown but left early adds nothing. It also leaves the interstitial interval unstarted.
    EXPECT_EQ(Stats::Instance().GetParamInt(ADs::kImprRewarded, 0), 0) << c.how;
    EXPECT_FALSE(Stats::Instance().HasTempVar(ADs::kLastShowTime)) << c.how;
  }
}

TEST_F(AdsPacing, ADisplayFailureLetsTheGameGoOnWithNoImpressionAndTheNextOpportunityDecidesAgain) {
  int shownCalls = 0;
  ADs::SubscribeShown([&](bool) { ++shownCalls; });
  StartAds();
  Opportunity();
  service->ApplyStates("interstitial=nodisplay");
  // The request is accepted first and the display fails some frames later, so true here does not
  // promise that an ad was seen.
  ASSERT_TRUE(Opportunity()) << "the show request itself succeeds";
  Step(0.5);
  EXPECT_EQ(Count("interstitial:display_failed"), 1);
  EXPECT_EQ(closes, 1) << "the game's continuation runs, as if no ad had been ready";
  EXPECT_EQ(shownCalls, 0);
  EXPECT_EQ(Stats::Instance().GetParamInt(ADs::kImprInterstitial, 0), 0);
  EXPECT_TRUE(ADs::HasInterstitial()) << "reloaded at once";
  service->ApplyStates("interstitial=ready");
  EXPECT_FALSE(Opportunity()) << "the failed show request still started the interval";
}

TEST_F(AdsPacing, RevenueGoesToTheAppAnalyticsWhenPaidAndAlwaysToAttribution) {
  // The recording client answers its dependency check at once, so events go straight through
  // instead of being held back.
  qp::FireBaseMan::Init();
  StartAds();
  appAnalytics.events.clear();
  // The banner has already paid during StartAds; its line must not mix with the two below.
  attribution.revenues.clear();
  ADs::onRevenuePaid("00000000000000a1", "QuarryHouse", "US", 0.012, "USD");
  ADs::onRevenuePaid("00000000000000a1", "QuarryHouse", "US", 0.0, "USD");
  ASSERT_EQ(appAnalytics.events.size(), 1u) << "a zero price sends no purchase";
  EXPECT_EQ(
      qp::ParamsToJson(appAnalytics.events[0].second).dump(),
      R"({"value":0.012,"currency":"USD","adUnitIdentifier":"00000000000000a1","networkName":"QuarryHouse","location":"US"})");
  EXPECT_EQ(attribution.revenues, (std::vector<std::string>{"QuarryHouse via house 0.012000 USD country=US",
                                                            "QuarryHouse via house 0.000000 USD country=US"}));
}

TEST_F(AdsPacing, EveryImpressionReportsItsConfiguredPrice) {
  StartAds();
  ADs::ShowRewardedVideo([](int) {});
  Step(1.2);
  ADs::ShowMREC();
  Step(0.1);
  EXPECT_EQ(Count("rewarded:revenue"), 1);
  EXPECT_EQ(Count("banner:revenue"), 1);
  EXPECT_EQ(Count("mrec:revenue"), 1);
  // The price is searched for as text with the six decimals of std::to_string, wherever it stands
  // among the lines of the other formats.
  EXPECT_NE(std::find(attribution.revenues.begin(), attribution.revenues.end(),
                      "QuarryHouse via house 0.025000 USD country=US"),
            attribution.revenues.end());
}

}  // namespace

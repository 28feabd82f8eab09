// The mediation adapter against a recording service: what it asks of the service at start-up
// for each ad type, the once-per-launch start, the banner and the medium rectangle, commands,
// the 2 s retry of failed loads, and how service events become facade notifications and trace.
#include <gtest/gtest.h>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads_fixture.h"

namespace {

using qp::AdFormat;
using qp::ADs;
using qp::ADs_Applovin;
using qp::ADType;

// Writes commands to the log in call order as short strings, while readiness questions are
// answered from flags and leave no entry. It raises no event by itself: a test plays the service's
// part through GetEvents().
class RecordingService : public qp::MediationService {
 public:
  // Logs the length of the key, which is enough to show that one was passed and keeps the key out
  // of test output.
  void SetSdkKey(const std::string& key) override { Log("key " + std::to_string(key.size())); }
  void Initialize() override { Log("init"); }
  // True from the start, so a test can tell whether the adapter waits for the SdkInitialized event
  // instead of relying on this answer.
  bool IsInitialized() const override { return true; }
  void SetHasUserConsent(bool c) override { Log(std::string("consent ") + (c ? "1" : "0")); }
  void SetIsAgeRestrictedUser(bool r) override { Log(std::string("age ") + (r ? "1" : "0")); }
  void ShowMediationDebugger() override { Log("debugger"); }
  std::string MediationName() const override { return "rec"; }
  void LoadInterstitial(const std::string& id) override { Log("load inter " + id); }
  bool IsInterstitialReady(const std::string&) const override { return interReady; }
  void ShowInterstitial(const std::string& id) override { Log("show inter " + id); }
  void LoadRewardedAd(const std::string& id) override { Log("load rew " + id); }
  bool IsRewardedAdReady(const std::string&) const override { return rewReady; }
  void ShowRewardedAd(const std::string& id) override { Log("show rew " + id); }
  void CreateBanner(const std::string& id, qp::BannerPosition p) override {
    Log("banner " + id + (p == qp::BannerPosition::TopCenter ? " top" : " bottom"));
  }
  void ShowBanner(const std::string& id) override { Log("banner show"); }
  void HideBanner(const std::string& id) override { Log("banner hide"); }
  void DestroyBanner(const std::string& id) override { Log("banner destroy"); }
  void SetBannerBackgroundColor(const std::string&, eng::Color) override { Log("banner colour"); }
  void SetBannerExtraParameter(const std::string&, const std::string& k, const std::string& v) override {
    Log("banner " + k + "=" + v);
  }
  void CreateMRec(const std::string& id) override { Log("mrec " + id); }
  void UpdateMRecPosition(const std::string&) override { Log("mrec centre"); }
  void ShowMRec(const std::string&) override { Log("mrec show"); }
  void HideMRec(const std::string&) override { Log("mrec hide"); }

  void Log(std::string s) { calls.push_back(std::move(s)); }
  qp::AdInfo Info(AdFormat f) const {
    qp::AdInfo i;
    i.format = f;
    i.networkName = "Net";
    i.revenue = 0.5;
    return i;
  }
  // Both start false; a test that wants to show an ad has to set the flag first.
  bool interReady = false, rewReady = false;
  std::vector<std::string> calls;
};

// The ad scene's store and analytics, with the recording service in place of the house ads.
class AdsAdapter : public adstest::AdScene {
 protected:
  void SetUp() override {
    AdScene::SetUp();
    // The adapter keeps static state across tests. Reset comes first so that Configure binds this
    // fixture's service to a fresh launch.
    ADs_Applovin::Reset();
    ADs_Applovin::Configure(&service, adstest::TestUnits());
  }
  void Initialised(ADType type, bool banner) {
    ADs::Init(type, banner);
    // Init has only logged its start-up calls so far. Clearing them leaves the record with just
    // what the event on the next line triggers.
    service.calls.clear();
    service.GetEvents().SdkInitialized(qp::SdkConfiguration{"DE"});
  }

  RecordingService service;
};

TEST_F(AdsAdapter, StartsOncePerLaunchAndNothingIsReadyBeforeTheServiceIs) {
  // The service claims to have ads from the beginning, so the refusals below come from the
  // adapter.
  service.interReady = service.rewReady = true;
  EXPECT_FALSE(ADs::HasInterstitial());
  ADs::UserConsent(false);
  ADs::Command("set_restricted_user_false");
  ADs::Command("no_such_command");
  ADs::Init(ADType::All, true);
  ADs::Init(ADType::All, true);
  // Consent and age stand before the key and the start, the unknown command leaves no entry, and
  // the second Init adds nothing.
  EXPECT_EQ(service.calls, (std::vector<std::string>{"consent 0", "age 0", "key 86", "init"}));
  // A second subscription would make the adapter handle each event twice, such as loading two ads
  // after one close.
  EXPECT_EQ(service.GetEvents().SdkInitialized.Count(), 1u);
  EXPECT_EQ(service.GetEvents().Hidden.Count(), 1u);
  EXPECT_FALSE(ADs::HasInterstitial()) << "before the service reported it is initialised";
  EXPECT_FALSE(ADs::ShowRewardedVideo([](int) {}));
  service.GetEvents().SdkInitialized(qp::SdkConfiguration{"DE"});
  EXPECT_TRUE(ADs::HasInterstitial());
  EXPECT_EQ(ADs_Applovin::CountryCode(), "DE");
}

TEST_F(AdsAdapter, WhatTheInitialisedServiceIsAskedForByAdType) {
  const std::vector<std::string> inter = {"load inter 00000000000000a1"};
  const std::vector<std::string> rew = {"load rew 00000000000000b2"};
  const std::vector<std::string> banner = {"banner 00000000000000c3 bottom", "banner show",
                                           "banner ad_refresh_seconds=10"};
  // All asks for the rewarded video, then the interstitial, the banner if wanted, and last the
  // rectangle. The flag changes nothing for the interstitial and rewarded types, and the
  // rectangle's own type asks for nothing at this point.
  struct Case {
    ADType type;
    bool autoBanner;
    std::vector<std::string> calls;
  } cases[] = {
      {ADType::All,
       true,
       {"load rew 00000000000000b2", "load inter 00000000000000a1", banner[0], banner[1], banner[2],
        "mrec 00000000000000d4"}},
      {ADType::All, false, {"load rew 00000000000000b2", "load inter 00000000000000a1", "mrec 00000000000000d4"}},
      {ADType::Interstitial, true, inter},
      {ADType::Rewarded, true, rew},
      {ADType::Banner, true, banner},
      {ADType::Banner, false, {}},
      {ADType::MREC, true, {}},
  };
  for (const auto& c : cases) {
    // Init works once per launch, so each case begins a new one by hand. The pair of calls stays
    // balanced with the ones gtest makes around the test. The service remains the same object,
    // which is why Initialised clears its record.
    TearDown();
    SetUp();
    Initialised(c.type, c.autoBanner);
    EXPECT_EQ(service.calls, c.calls) << int(c.type) << " " << c.autoBanner;
  }
}

TEST_F(AdsAdapter, OneBannerAtATimeAndTheMediumRectangleAtTheCentre) {
  ADs::ShowBanner(true);
  EXPECT_TRUE(service.calls.empty()) << "no banner before the service is initialised";
  Initialised(ADType::Interstitial, false);
  // Drops the interstitial load that this ad type asks for, so the record starts with the banner.
  service.calls.clear();
  EXPECT_TRUE(ADs::ShowBanner(true));
  // This succeeds while the top banner stays up: the record shows no bottom banner until the first
  // one has been hidden and destroyed.
  EXPECT_TRUE(ADs::ShowBanner(false));
  EXPECT_TRUE(ADs::HasBanner());
  ADs::HideBanner(false);
  EXPECT_FALSE(ADs::HasBanner());
  // After the hide a new banner is created, this time at the bottom, with its refresh setting
  // applied again.
  ADs::ShowBanner(false);
  EXPECT_TRUE(ADs::ShowMREC());
  ADs::HideMREC();
  EXPECT_EQ(service.calls,
            (std::vector<std::string>{"banner 00000000000000c3 top", "banner show", "banner ad_refresh_seconds=10",
                                      "banner hide", "banner destroy", "banner 00000000000000c3 bottom", "banner show",
                                      "banner ad_refresh_seconds=10", "mrec centre", "mrec show", "mrec hide"}));
  ADs::Command("show_debugger");
  EXPECT_EQ(service.calls.back(), "debugger");
}

TEST_F(AdsAdapter, AFailedLoadIsRetriedAfterTwoSecondsEveryTime) {
  Initialised(ADType::All, false);
  service.calls.clear();
  auto& ev = service.GetEvents();
  // Repeating the failure shows that the retry is armed again each time and does not give up after
  // the first.
  for (int round = 0; round < 3; ++round) {
    ev.LoadFailed("00000000000000a1", AdFormat::Interstitial, 204);
    // 1.95 s is just short of the delay, and the next step brings it to 2.05 s.
    Step(1.95);
    EXPECT_TRUE(service.calls.empty()) << "nothing before the delay, round " << round;
    Step(0.1);
    EXPECT_EQ(service.calls, std::vector<std::string>{"load inter 00000000000000a1"}) << round;
    service.calls.clear();
  }
  // Both formats failed: the first check reloads both, the second finds nothing left to do;
  // banner failures are not retried by the adapter.
  ev.LoadFailed("00000000000000a1", AdFormat::Interstitial, 204);
  ev.LoadFailed("00000000000000b2", AdFormat::Rewarded, 204);
  ev.LoadFailed("00000000000000c3", AdFormat::Banner, 204);
  // Four seconds are twice the delay, so a load asked for again would show as an extra entry.
  Step(4);
  EXPECT_EQ(service.calls, (std::vector<std::string>{"load inter 00000000000000a1", "load rew 00000000000000b2"}));
}

TEST_F(AdsAdapter, ServiceEventsBecomeNotificationsInTheFacadesOrder) {
  Initialised(ADType::All, false);
  // Without this flag the service reports no video and the show below would have nothing to
  // present.
  service.rewReady = true;
  std::vector<std::string> calls;
  ADs::SubscribeShown([&](bool r) { calls.push_back(r ? "shown R" : "shown I"); });
  ADs::SubscribeHidden([&](bool r) { calls.push_back(r ? "hidden R" : "hidden I"); });
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { calls.push_back("reward"); }));
  // Drops the trace of the loading and showing so far, so the list checked below begins with the
  // displayed event.
  ad.clear();
  service.calls.clear();
  auto& ev = service.GetEvents();
  const auto info = service.Info(AdFormat::Rewarded);
  ev.Displayed("00000000000000b2", info);
  ev.RevenuePaid("00000000000000b2", info);
  ev.RewardReceived("00000000000000b2", info);
  EXPECT_EQ(calls, std::vector<std::string>{"shown R"}) << "the reward callback waits for the close";
  ev.Hidden("00000000000000b2", info);
  // The reward callback runs before the hidden subscribers, so a subscriber can count on the
  // reward having been paid.
  EXPECT_EQ(calls, (std::vector<std::string>{"shown R", "reward", "hidden R"}));
  // The close asks for the next video at once, without the 2 s wait of a failed load.
  EXPECT_EQ(service.calls, std::vector<std::string>{"load rew 00000000000000b2"});
  // The trace notes the reward when its event arrives, although the callback runs only at the
  // close.
  EXPECT_EQ(ad, (std::vector<std::string>{"rewarded:shown", "rewarded:revenue", "rewarded:reward", "rewarded:hidden",
                                          "rewarded:load"}));
  // The next video starts unpaid: a hidden event without a reward pays nothing.
  calls.clear();
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { calls.push_back("reward 2"); }));
  ev.Displayed("00000000000000b2", info);
  ev.Hidden("00000000000000b2", info);
  // Neither callback may run: the first was used up by its own video, and the second got no reward
  // event. A paid mark left over from the first video would show here as reward 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"shown R", "hidden R"}));
}

}  // namespace

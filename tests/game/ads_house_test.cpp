// The house ads service as the player and the harness meet it: load latency, fill and failure
// states (also changed at run time), the promo cards and their close button, the banner's
// refresh (laid out only when it changes), the 2 s retry of a format that keeps failing, and the settings that shape it
// all.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "engine/core/log.h"
#include "engine/services/settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"

namespace {

using adstest::AdScene;
using qp::AdFormat;
using qp::ADs;
using qp::HouseAdsConfig;
using qp::HouseAdState;

// Drives the house ads through the ADs facade frame by frame, then reads the outcome from the
// trace counts, the service's visibility getters and the scene's objects. Tests about latency,
// countdowns or watching to the end call PlayerTiming first; the others keep the fixture's harness
// timing, where the loads are expected to answer within StartAds. ApplyStates switches what a
// format does, before the start or while running, and frames must pass before a running service
// shows the effect. The tests of specs, settings and keys work on configuration values alone and
// start no ads.
class HouseAds : public AdScene {
 protected:
  // The button is looked up again at every call, so null serves as the check that no close button
  // is on offer, and a pointer from one card is never carried over to the next.
  static eng::UISelectable* Close() { return eng::UISelectable::FindByHandler("HouseAds.onClickClose"); }
};

TEST_F(HouseAds, ALoadAnswersAfterItsLatency) {
  PlayerTiming();
  ADs::Init(qp::ADType::All, false);
  Step(0.05);  // initialised
  // 0.05 s and 0.7 s make 3 + 42 frames, or 0.75 s. The later steps bring the run to 0.85 s, past
  // the interstitial's 0.8 s, and then to 1.25 s, past the rewarded video's 1.2 s.
  Step(0.7);
  EXPECT_FALSE(ADs::HasInterstitial()) << "0.75 s into a 0.8 s load";
  Step(0.1);
  EXPECT_TRUE(ADs::HasInterstitial());
  EXPECT_FALSE(ADs::HasRewardedVideo()) << "its latency is 1.2 s";
  Step(0.4);
  EXPECT_TRUE(ADs::HasRewardedVideo());
}

TEST_F(HouseAds, AFormatThatAlwaysFailsIsRetriedEveryTwoSecondsWithoutEffectOnTheOthers) {
  // Set before the start, so that the first load already fails and the series of retries begins
  // there.
  service->ApplyStates("interstitial=fail");
  StartAds();
  Step(6.0);
  std::vector<double> loads;
  // One call of the trace writer fills both ad and adTimes, so the same index gives an event and
  // its time.
  for (size_t i = 0; i < ad.size(); ++i)
    if (ad[i] == "interstitial:load") loads.push_back(adTimes[i]);
  ASSERT_GE(loads.size(), 3u);
  // The tolerance of 0.05 s is three frames, as a retry can start only on a frame.
  for (size_t i = 1; i < loads.size(); ++i) EXPECT_NEAR(loads[i] - loads[i - 1], 2.0, 0.05) << i;
  EXPECT_EQ(Count("interstitial:load_failed"), int(loads.size()));
  EXPECT_FALSE(ADs::HasInterstitial());
  EXPECT_TRUE(ADs::HasRewardedVideo()) << "the other formats are untouched";
  // The state changes at run time: the next retry fills.
  service->ApplyStates("interstitial=ready");
  // A little more than one retry period, so a retry falls inside it wherever in the period the
  // state was changed.
  Step(2.1);
  EXPECT_TRUE(ADs::HasInterstitial());
}

TEST_F(HouseAds, ALoadThatNeverAnswersStaysPendingUntilTheStateChanges) {
  service->ApplyStates("rewarded=none");
  StartAds();
  // Five seconds would hold two retries of a failing format. The single load shows that a retry
  // follows a failure and not mere silence.
  Step(5);
  EXPECT_EQ(Count("rewarded:load"), 1);
  EXPECT_EQ(Count("rewarded:loaded") + Count("rewarded:load_failed"), 0);
  service->ApplyStates("rewarded=ready");
  // Three frames are far too short for a 2 s retry, so it is the waiting load that gets its
  // answer.
  Step(0.05);
  EXPECT_TRUE(ADs::HasRewardedVideo());
}

TEST_F(HouseAds, ThePromoCardClosesOnlyAfterItsCountdown) {
  PlayerTiming();
  StartAds();
  Step(1.0);
  ASSERT_TRUE(ADs::ShowInterstitial([] {}));
  Step(0.05);
  ASSERT_TRUE(service->FullScreenShowing());
  EXPECT_EQ(Close(), nullptr) << "the close button waits for the countdown";
  // With no button to press, the handler is called directly: it must itself refuse to close during
  // the countdown.
  service->onClickClose();
  EXPECT_TRUE(service->FullScreenShowing());
  // The card has now been up for 4.95 s of its 5 s countdown; the next step takes it to 5.15 s.
  Step(4.9);
  EXPECT_EQ(Close(), nullptr);
  Step(0.2);
  ASSERT_NE(Close(), nullptr);
  Step(30);
  EXPECT_TRUE(service->FullScreenShowing()) << "the player closes it, not a timer";
  EXPECT_TRUE(Close()->Click());
  // No frame runs after the click, so the card has to be gone by the time the handler returns.
  EXPECT_FALSE(service->FullScreenShowing());
  EXPECT_EQ(Count("interstitial:hidden"), 1);
}

TEST_F(HouseAds, ARewardedCardPaysWhenWatchedToTheEndAndCanBeClosedAnyTime) {
  PlayerTiming();
  StartAds();
  Step(1.5);
  int early = 0, watched = 0;
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { ++early; }));
  Step(0.05);
  ASSERT_NE(Close(), nullptr) << "a rewarded card can be left at once";
  // Leaves the card at about 10 s of 15, which must not pay.
  Step(10);
  Close()->Click();
  EXPECT_EQ(early, 0);
  // The first card is used up, and a fresh load takes 1.2 s before the second show can succeed.
  Step(1.5);
  ASSERT_TRUE(ADs::ShowRewardedVideo([&](int) { ++watched; }));
  Step(14.9);
  EXPECT_EQ(Count("rewarded:reward"), 0);
  Step(0.2);
  // The reward event is traced when the 15 s are over, while the game's callback waits for the
  // close. Both moments are checked separately.
  EXPECT_EQ(Count("rewarded:reward"), 1);
  EXPECT_EQ(watched, 0) << "paid when the card closes";
  Close()->Click();
  EXPECT_EQ(watched, 1);
}

TEST_F(HouseAds, TheBannerRefreshesEveryTenSecondsWhileShown) {
  StartAds();
  ASSERT_TRUE(service->BannerVisible());
  EXPECT_FLOAT_EQ(service->BannerRefreshSeconds(), 10.0f);
  EXPECT_EQ(Count("banner:revenue"), 1);
  // StartAds has already used about 0.1 s of the period, so this reaches about 9.9 s and the next
  // step about 10.2 s.
  Step(9.8);
  EXPECT_EQ(Count("banner:revenue"), 1);
  Step(0.3);
  EXPECT_EQ(Count("banner:loaded"), 2);
  EXPECT_EQ(Count("banner:revenue"), 2);
  ADs::HideBanner(false);
  EXPECT_FALSE(service->BannerVisible());
  // Long enough for two more refreshes, had the banner still been alive.
  Step(25);
  EXPECT_EQ(Count("banner:revenue"), 2) << "a destroyed banner pays nothing";
}

// The strip is laid out when its placement changes, not every frame: an untouched transform
// keeps its version, which the renderers poll.
TEST_F(HouseAds, TheBannerIsLaidOutAgainOnlyWhenItsPlacementOrVisibilityChanges) {
  StartAds();
  ADs::ShowMREC();  // the medium rectangle ticks every frame while shown
  Step(0.1);
  eng::Object* banner = scene.Find("Banner");
  eng::Object* mrec = scene.Find("MRec");
  ASSERT_TRUE(banner && mrec && service->BannerVisible() && service->MRecVisible());
  const uint32_t bannerLaid = banner->GetTransform().Version(), mrecLaid = mrec->GetTransform().Version();
  Step(10.5);  // past a refresh of the same size
  // Proves that a refresh really took place, so the unchanged versions below cover it too and not
  // only idle frames.
  EXPECT_EQ(Count("banner:loaded"), 2);
  EXPECT_EQ(banner->GetTransform().Version(), bannerLaid);
  EXPECT_EQ(mrec->GetTransform().Version(), mrecLaid);

  // A run-time state change still takes the strip off and back on.
  ASSERT_TRUE(service->ApplyStates("banner=nodisplay"));
  Step(0.05);
  EXPECT_FALSE(service->BannerVisible());
  ASSERT_TRUE(service->ApplyStates("banner=ready"));
  Step(0.05);
  EXPECT_TRUE(service->BannerVisible());
  // A banner made again at the top is moved there.
  ADs::HideBanner(false);
  ADs::ShowBanner(true);
  Step(0.1);
  ASSERT_TRUE(service->BannerVisible());
  EXPECT_NE(banner->GetTransform().Version(), bannerLaid);
  // The anchor is what shows the new place, because the version may already have moved when the
  // strip was taken off and put back.
  EXPECT_FLOAT_EQ(banner->GetComponent<eng::RectTransform>()->AnchorMin().y, 1.0f);
}

// An interstitial opened from the game-over screen finds the medium rectangle and the banner up:
// the card covers both, and a press anywhere on it lands on the card.
TEST_F(HouseAds, TheFullScreenCardCoversTheBannerAndTheMediumRectangle) {
  eng::UISystem ui{std::string(QP_CONTENT_DIR) + "/fonts.json"};
  ui.SetScreenSize({1080, 1920});
  StartAds();
  ADs::ShowMREC();
  Step(0.1);
  ASSERT_TRUE(ADs::ShowInterstitial([] {}));
  Step(0.1);
  ASSERT_TRUE(service->FullScreenShowing() && service->MRecVisible() && service->BannerVisible());
  ui.UpdateLayout();
  const eng::Object* card = scene.Find("FullScreen");
  ASSERT_NE(card, nullptr);
  // These points count y from the top: 1900 of 1920 lies in the strip at the bottom edge.
  for (eng::Vec2 p : {eng::Vec2(540, 960), eng::Vec2(540, 1900)}) {  // the mrec's centre, the banner
    const eng::UIHit hit = ui.HitTest(p);
    ASSERT_NE(hit.graphic, nullptr);
    bool onCard = false;
    // The hit may be a child of the card, such as a text or an image, so the parents are followed
    // up to the root.
    for (const eng::Object* o = hit.graphic->GetObject(); o; o = o->Parent()) onCard = onCard || o == card;
    EXPECT_TRUE(onCard) << hit.graphic->GetObject()->Name() << " is over the card at " << p.x << "," << p.y;
  }
}

TEST_F(HouseAds, TheMediumRectangleShowsOnlyWhenAskedAndPaysOncePerShow) {
  StartAds();
  EXPECT_FALSE(service->MRecVisible()) << "created hidden";
  ADs::ShowMREC();
  Step(0.05);
  EXPECT_TRUE(service->MRecVisible());
  // Asking again while the rectangle is up is not a new show and adds no revenue; hiding it and
  // showing it again does.
  ADs::ShowMREC();
  Step(1);
  EXPECT_EQ(Count("mrec:revenue"), 1);
  ADs::HideMREC();
  EXPECT_FALSE(service->MRecVisible());
  ADs::ShowMREC();
  Step(0.05);
  EXPECT_EQ(Count("mrec:revenue"), 2);
}

TEST_F(HouseAds, StatesParseAsTheHarnessWritesThemAndABadSpecChangesNothing) {
  HouseAdsConfig c;
  EXPECT_TRUE(c.ApplyStates("rewarded=early,banner=fail,mrec=none,interstitial=nodisplay"));
  EXPECT_EQ(c.State(AdFormat::Rewarded), HouseAdState::Early);
  EXPECT_EQ(c.State(AdFormat::Banner), HouseAdState::Fail);
  EXPECT_EQ(c.State(AdFormat::MRec), HouseAdState::None);
  EXPECT_EQ(c.State(AdFormat::Interstitial), HouseAdState::NoDisplay);
  for (const char* bad : {"rewarded=maybe", "video=ready", "rewarded", "rewarded=ready,", ""}) {
    std::string error;
    // The good entry comes first on purpose. A parser that applied entries as it read them would
    // turn the interstitial from NoDisplay to Ready before it met the bad one.
    EXPECT_FALSE(c.ApplyStates("interstitial=ready," + std::string(bad), &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(c.State(AdFormat::Interstitial), HouseAdState::NoDisplay) << bad << ": nothing applied";
  }
}

TEST_F(HouseAds, SettingsShapeTheServiceAndBadValuesFallBack) {
  eng::Settings s;
  ASSERT_TRUE(s.LoadText(R"({"house_ads_states": "rewarded=fail", "house_ads_fill": 0.5,
      "house_ads_load_seconds_banner": 2, "house_ads_price_usd_mrec": 0.004, "house_ads_rewarded_seconds": "soon",
      "house_ads_interstitial_seconds": -3})",
                         "test"));
  std::vector<std::string> warnings;
  eng::SetLogSink(
      [&](eng::LogLevel, std::string_view tag, std::string_view msg) { warnings.push_back(std::string(msg)); });
  const HouseAdsConfig c = HouseAdsConfig::FromSettings(s);
  // The sink refers to a local vector, so it is taken out as soon as the call under test is over.
  eng::SetLogSink({});
  EXPECT_EQ(c.State(AdFormat::Rewarded), HouseAdState::Fail);
  EXPECT_FLOAT_EQ(c.fill, 0.5f);
  EXPECT_FLOAT_EQ(c.loadSeconds[size_t(AdFormat::Banner)], 2.0f);
  EXPECT_DOUBLE_EQ(c.priceUsd[size_t(AdFormat::MRec)], 0.004);
  EXPECT_FLOAT_EQ(c.rewardedSeconds, 15.0f);
  EXPECT_FLOAT_EQ(c.interstitialSeconds, 5.0f);
  // One warning for the text where a number belongs and one for the negative duration; the four
  // good values add none.
  EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(HouseAds, TheShippedSettingsHoldWellFormedKeysThatNeverReachTheLog) {
  eng::Settings s;
  ASSERT_TRUE(s.Load(QP_CONTENT_DIR "/settings.json"));
  std::vector<std::string> logs;
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view msg) { logs.push_back(std::string(msg)); });
  const qp::AdUnits units = qp::AdUnits::FromSettings(s);
  eng::SetLogSink({});
  EXPECT_TRUE(logs.empty());
  EXPECT_TRUE(qp::AdUnits::IsValidSdkKey(units.sdkKey));
  const std::string described = s.Describe();
  for (const std::string& id : {units.interstitial, units.rewarded, units.banner, units.mrec}) {
    EXPECT_TRUE(qp::AdUnits::IsValidUnitId(id)) << id;
    EXPECT_EQ(described.find(id), std::string::npos) << "an ad unit id in the settings description";
  }
  EXPECT_EQ(described.find(units.sdkKey), std::string::npos);

  eng::Settings broken;
  // Five values are read: the key is too short, the banner id has capitals where the fixture's ids
  // have small letters, and three ids are absent. That makes the five lines expected below.
  ASSERT_TRUE(broken.LoadText(R"({"ad_mediation_sdk_key": "short", "ad_banner_unit_id": "ABCDEF0123456789"})", "t"));
  eng::SetLogSink([&](eng::LogLevel, std::string_view, std::string_view msg) { logs.push_back(std::string(msg)); });
  qp::AdUnits::FromSettings(broken);
  eng::SetLogSink({});
  ASSERT_EQ(logs.size(), 5u) << "one line per bad or missing value";
  for (const auto& line : logs) EXPECT_EQ(line.find("ABCDEF0123456789"), std::string::npos) << line;
}

}  // namespace

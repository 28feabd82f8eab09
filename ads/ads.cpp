/*
 * Passes the game's ad requests to ADs_Applovin and adds pacing, impression counters and event
 * reporting. A show stores the caller's callback first; the adapter's later notifications then
 * update Stats, send the events and run that callback. ShowInterstitialAuto picks between a forced
 * show, no show and a show bound to an interval. Shows, closes and rewards write the same
 * kLastShowTime variable, which ShowInterstitialInterval measures from.
 */
#include "ads/ads.h"

#include <algorithm>
#include <cstdint>

#include "ads/ads_applovin.h"
#include "base/analytics.h"
#include "base/firebase_man.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/core/time.h"

namespace qp {

void ADs::Init(ADType adType, bool showBannerAuto) {
  // Set even when the adapter finds no service and stays off, so IsInitialized tells only that
  // Init was called.
  _initialized = true;
  ADs_Applovin::Init(adType, showBannerAuto);
}

void ADs::UserConsent(bool consent) { ADs_Applovin::UserConsent(consent); }

void ADs::Command(const std::string& cmd) { ADs_Applovin::Command(cmd); }

bool ADs::HasInterstitial() { return ADs_Applovin::HasInterstitial(); }

bool ADs::HasRewardedVideo() { return ADs_Applovin::HasRewardedVideo(); }

bool ADs::ShowInterstitial(Callback closeEvent) {
  if (!ADs_Applovin::HasInterstitial()) return false;
  // Stored before the show: a service may report the close from inside it.
  Callback previous = std::exchange(_InterstitialCompleted, std::move(closeEvent));
  if (ADs_Applovin::ShowInterstitial()) return true;
  // A refused show puts the earlier callback back, so the caller that got false is not called
  // later as well.
  _InterstitialCompleted = std::move(previous);
  return false;
}

bool ADs::ShowInterstitialAuto(Callback closeEvent) {
  Stats& stats = Stats::Instance();
  const int n = stats.adCounter();
  bool result = false;
  // The forced show skips the interval check. With the default of -1 no counter value from 0 up
  // matches.
  if (n == stats.GetRemoteInt("ad_interstitial_show_at_level", -1)) {
    result = ShowInterstitial(std::move(closeEvent));
    // A forced show that found nothing moves the paced start one opportunity later.
    if (!result) _interShift -= 1;
  } else if (int64_t(n) < int64_t(stats.GetRemoteInt("ad_interstitial_start_at", 1)) - _interShift) {
    // (In 64 bits: a remote start near the int limits must not overflow.)
    result = false;
  } else {
    // The day's own setting wins, then the day_x one, then 35 seconds. On day 3 the first name
    // asked for is "ad_interstitial_interval_day3".
    const int day = stats.DaysFromStart();
    const int byDefault = stats.GetRemoteInt("ad_interstitial_interval_day_x", 35);
    const int seconds = stats.GetRemoteInt("ad_interstitial_interval_day" + std::to_string(day), byDefault);
    // A remote interval below zero means none; above a day it only ever waits a day.
    result = ShowInterstitialInterval(std::clamp(seconds, 0, kMaxIntervalSeconds), std::move(closeEvent));
  }
  // Counted after the decision, whichever branch ran, so the tests above see the number from
  // before this opportunity.
  stats.adCounter(n + 1);
  return result;
}

bool ADs::ShowInterstitialInterval(int seconds, Callback closeEvent) {
  Stats& stats = Stats::Instance();
  const int now = NowSeconds();
  // With no earlier show the default makes the difference exactly `seconds`, which passes. At now
  // = 5 and seconds = 35, last is -30 and 5 - (-30) = 35 is not below 35.
  const int last = stats.GetTempVarInt(kLastShowTime, now - seconds);
  if (now - last < seconds) return false;
  if (!ShowInterstitial(std::move(closeEvent))) return false;
  stats.SetTempVar(kLastShowTime, now);
  return true;
}

bool ADs::ShowRewardedVideo(RewardCallback rewEvent) {
  if (!ADs_Applovin::HasRewardedVideo()) return false;
  _RewardedCompleted = std::move(rewEvent);
  return ADs_Applovin::ShowRewardedVideo();
}

bool ADs::ShowBanner(bool top) {
  ADs_Applovin::ShowBanner(top);
  return true;
}

void ADs::HideBanner(bool top) { ADs_Applovin::HideBanner(top); }

bool ADs::HasBanner() { return ADs_Applovin::HasBanner(); }

bool ADs::ShowMREC() {
  ADs_Applovin::ShowMREC();
  return true;
}

void ADs::HideMREC() { ADs_Applovin::HideMREC(); }

// Called when the ad appears on screen, not when it closes, so it counts impressions. The close
// continuation belongs to onInterstitialHidden.
void ADs::onInterstitialCompleted(const std::string& adSource) {
  Stats& stats = Stats::Instance();
  const int n = stats.ParamIncInt(kImprInterstitial, 1);
  Analytics::SendEvent("AdImpression", "ad_type", "interstitial", "day", stats.DaysFromStart(), "counter", n);
  YaMetrica::SendEvent("video_ads_watch", "ad_type", "interstitial");
  stats.SetTempVar(kImprInterstitialDaily, stats.GetTempVarInt(kImprInterstitialDaily, 0) + 1);
}

void ADs::onInterstitialShown() {
  if (_AdShown) _AdShown(false);
}

void ADs::onInterstitialHidden() {
  // Written again at the close, so time spent watching the ad does not use up the interval.
  Stats::Instance().SetTempVar(kLastShowTime, NowSeconds());
  if (_AdHidden) _AdHidden(false);
  // A copy: the continuation may start the next show, which replaces the stored callback.
  if (Callback done = _InterstitialCompleted) done();
}

void ADs::onInterstitialDisplayFailed() {
  if (Callback done = _InterstitialCompleted) done();
}

// Counts the earned reward only; the game's reward callback runs later, from onRewardedClosed.
void ADs::onRewardedCompleted(const std::string& adSource) {
  Stats& stats = Stats::Instance();
  const int n = stats.ParamIncInt(kImprRewarded, 1);
  Analytics::SendEvent("AdImpression", "ad_type", "rewarded", "day", stats.DaysFromStart(), "counter", n);
  // A watched video postpones the next interstitial as a shown one would.
  stats.SetTempVar(kLastShowTime, NowSeconds());
}

void ADs::onRewardedClosed(const std::string& adSource, int value) {
  // The game receives 0 whatever `value` is. The local copy keeps the callable alive if the game
  // starts another rewarded video from inside it.
  if (RewardCallback reward = _RewardedCompleted) reward(0);
}

void ADs::onRewardedShown() {
  if (_AdShown) _AdShown(true);
}

void ADs::onRewardedHidden() {
  if (_AdHidden) _AdHidden(true);
}

void ADs::onRevenuePaid(const std::string& adUnit, const std::string& networkName, const std::string& country,
                        double price, const std::string& currency) {
  // Firebase gets positive prices only, while the attribution client, if there is one, gets the
  // report whatever the price.
  if (price > 0) FireBaseMan::SendEventPurchase(adUnit, networkName, country, price, currency);
  if (AttributionClient* attribution = Analytics::GetAttributionClient())
    attribution->LogAdRevenue(networkName, ADs_Applovin::MediationName(), currency, price, {{"country", country}});
}

int ADs::NowSeconds() { return int(eng::Time::RealTime()); }

// Clears the facade alone; the adapter's subscriptions and flags have their own Reset.
void ADs::Reset() {
  _initialized = false;
  _InterstitialCompleted = nullptr;
  _RewardedCompleted = nullptr;
  _AdShown = nullptr;
  _AdHidden = nullptr;
  _interShift = 0;
}

}  // namespace qp

/*
 * Drives the mediation service for the facade and turns its events into facade calls. Configure
 * has to come before Init, which subscribes the handlers and starts the service; loads and shows
 * are refused until OnSdkInitializedEvent sets _initializedCore. After that the interstitial and
 * the rewarded video each go round from load to show to close and back to load, and a failed load
 * comes back through CheckFailed. The state is static, so Init works again only after Reset.
 */
#include "ads/ads_applovin.h"

#include "ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "fx/timer_call.h"

namespace qp {
namespace {

bool Wants(ADType types, ADType one) { return types == ADType::All || types == one; }

}  // namespace

// Only stores its arguments. The key goes to the service in Init and the unit ids with each
// request, so a call after Init does not send a new key.
void ADs_Applovin::Configure(MediationService* service, AdUnits units) {
  s_service = service;
  s_sdkKey = std::move(units.sdkKey);
  _interstitialAdUnitId = std::move(units.interstitial);
  _rewardedAdUnitId = std::move(units.rewarded);
  _bannerAdUnitId = std::move(units.banner);
  _mrecAdUnitId = std::move(units.mrec);
}

void ADs_Applovin::Init(ADType adType, bool showBannerAuto) {
  // A second Init is ignored, even with other formats. The exit below for a missing service leaves
  // the flag false, so Init can still succeed after a later Configure.
  if (_initialized) return;
  if (!s_service) {
    eng::LogWarning("ads", "no mediation service configured; ads stay off for this launch");
    return;
  }
  _initialized = true;
  _adTypes = adType;
  _showBannerAuto = showBannerAuto;
  auto& ev = s_service->GetEvents();
  // The service may go before the adapter is reset (a scene torn down first).
  const std::weak_ptr<const void> alive = s_service->Alive();
  // Subscribed before Initialize, so a service that reports completion from inside that call is
  // still heard.
  const size_t init = ev.SdkInitialized.Subscribe(OnSdkInitializedEvent);
  s_unsubscribe.push_back([&ev, init, alive] {
    if (!alive.expired()) ev.SdkInitialized.Unsubscribe(init);
  });
  s_service->SetSdkKey(s_sdkKey);
  s_service->Initialize();
  // The initializers run left to right, so the indices in the unsubscriber below follow this
  // order. A new event must be added to both lists at the same position.
  const size_t ids[] = {
      ev.Loaded.Subscribe(OnAdLoadedEvent),          ev.LoadFailed.Subscribe(OnAdLoadFailedEvent),
      ev.Displayed.Subscribe(OnAdDisplayedEvent),    ev.DisplayFailed.Subscribe(OnAdDisplayFailedEvent),
      ev.Hidden.Subscribe(OnAdHiddenEvent),          ev.RewardReceived.Subscribe(OnAdReceivedRewardEvent),
      ev.RevenuePaid.Subscribe(OnAdRevenuePaidEvent)};
  s_unsubscribe.push_back([&ev, ids, alive] {
    // `ev` is a reference into the service, so it may be used only after this test.
    if (alive.expired()) return;
    ev.Loaded.Unsubscribe(ids[0]);
    ev.LoadFailed.Unsubscribe(ids[1]);
    ev.Displayed.Unsubscribe(ids[2]);
    ev.DisplayFailed.Unsubscribe(ids[3]);
    ev.Hidden.Unsubscribe(ids[4]);
    ev.RewardReceived.Unsubscribe(ids[5]);
    ev.RevenuePaid.Unsubscribe(ids[6]);
  });
}

void ADs_Applovin::OnSdkInitializedEvent(const SdkConfiguration& config) {
  // Must be set before the calls below: the loaders and ShowBanner return at once while it is
  // false.
  _initializedCore = true;
  _countryCode = config.countryCode;
  if (Wants(_adTypes, ADType::Rewarded)) LoadRewarded();
  if (Wants(_adTypes, ADType::Interstitial)) LoadInterstitial();
  if (Wants(_adTypes, ADType::Banner) && _showBannerAuto) ShowBanner(false);
  if (_adTypes == ADType::All) s_service->CreateMRec(_mrecAdUnitId);
}

void ADs_Applovin::Command(const std::string& cmd) {
  if (!s_service) return;
  if (cmd == "show_debugger")
    s_service->ShowMediationDebugger();
  else if (cmd == "set_restricted_user_false")
    s_service->SetIsAgeRestrictedUser(false);
}

// Needs a configured service but not a started one, so consent can be passed on before Init.
void ADs_Applovin::UserConsent(bool consent) {
  if (s_service) s_service->SetHasUserConsent(consent);
}

// Other values, All included, do nothing here.
void ADs_Applovin::Cache(ADType adType) {
  if (adType == ADType::Interstitial)
    LoadInterstitial();
  else if (adType == ADType::Rewarded)
    LoadRewarded();
}

void ADs_Applovin::LoadInterstitial() {
  // A request made too early is dropped, not queued; OnSdkInitializedEvent issues the first load
  // for the wanted formats.
  if (!s_service || !_initializedCore) return;
  TraceAd(AdFormat::Interstitial, "load");
  s_service->LoadInterstitial(_interstitialAdUnitId);
}

void ADs_Applovin::LoadRewarded() {
  if (!s_service || !_initializedCore) return;
  TraceAd(AdFormat::Rewarded, "load");
  s_service->LoadRewardedAd(_rewardedAdUnitId);
}

bool ADs_Applovin::HasInterstitial() {
  return s_service && _initializedCore && s_service->IsInterstitialReady(_interstitialAdUnitId);
}

bool ADs_Applovin::ShowInterstitial() {
  if (!HasInterstitial()) return false;
  TraceAd(AdFormat::Interstitial, "show");
  s_service->ShowInterstitial(_interstitialAdUnitId);
  return true;
}

bool ADs_Applovin::HasRewardedVideo() {
  return s_service && _initializedCore && s_service->IsRewardedAdReady(_rewardedAdUnitId);
}

bool ADs_Applovin::ShowRewardedVideo() {
  if (!HasRewardedVideo()) return false;
  // Cleared before the service is called, so a reward left over from an earlier video cannot be
  // paid for this one, and a reward reported from inside the call is not wiped.
  _rewardedFinished = false;
  TraceAd(AdFormat::Rewarded, "show");
  s_service->ShowRewardedAd(_rewardedAdUnitId);
  return true;
}

void ADs_Applovin::ShowBanner(bool top) {
  // While a banner exists further calls are ignored, even with a different `top`. To move it, call
  // HideBanner first, which destroys it and clears the flag.
  if (_bannerCreated || !s_service || !_initializedCore) return;
  _bannerCreated = true;
  TraceAd(AdFormat::Banner, "load");
  s_service->CreateBanner(_bannerAdUnitId, top ? BannerPosition::TopCenter : BannerPosition::BottomCenter);
  s_service->ShowBanner(_bannerAdUnitId);
  s_service->SetBannerExtraParameter(_bannerAdUnitId, "ad_refresh_seconds", "10");
}

void ADs_Applovin::HideBanner(bool top) {
  // Cleared even without a service, so HasBanner turns false at once. The side in `top` plays no
  // part, as there is a single banner.
  _bannerCreated = false;
  if (!s_service) return;
  s_service->HideBanner(_bannerAdUnitId);
  s_service->DestroyBanner(_bannerAdUnitId);
}

void ADs_Applovin::ShowMREC() {
  if (!s_service || !_initializedCore) return;
  TraceAd(AdFormat::MRec, "show");
  s_service->UpdateMRecPosition(_mrecAdUnitId);
  s_service->ShowMRec(_mrecAdUnitId);
}

void ADs_Applovin::HideMREC() {
  if (s_service && _initializedCore) s_service->HideMRec(_mrecAdUnitId);
}

void ADs_Applovin::ScheduleCheckFailed() {
  if (!TimerCall::Instance()) eng::LogWarning("ads", "no TimerCall in the scene; a failed ad load is not retried");
  TimerCall::RunLater(CheckFailed, kRetrySeconds);
}

// Each flag is cleared before its reload, so a failure reported from inside the load sets it again
// and is kept. One check serves both formats: if both had failed, it reloads both, and a further
// check finds nothing to do.
void ADs_Applovin::CheckFailed() {
  if (_interstitialFailed) {
    _interstitialFailed = false;
    LoadInterstitial();
  }
  if (_rewardedFailed) {
    _rewardedFailed = false;
    LoadRewarded();
  }
}

void ADs_Applovin::OnAdLoadedEvent(const std::string& adUnitId, const AdInfo& info) {
  TraceAd(info.format, "loaded");
  // Readiness is asked of the service; only the banner tells the facade.
  if (info.format == AdFormat::Banner) ADs::onBannerLoaded(info.networkName);
}

void ADs_Applovin::OnAdLoadFailedEvent(const std::string& adUnitId, AdFormat format, int errorCode) {
  TraceAd(format, "load_failed");
  // Banner and medium-rectangle failures are left to the service's own refresh.
  if (format == AdFormat::Interstitial) {
    _interstitialFailed = true;
    ScheduleCheckFailed();
  } else if (format == AdFormat::Rewarded) {
    _rewardedFailed = true;
    ScheduleCheckFailed();
  }
}

void ADs_Applovin::OnAdDisplayedEvent(const std::string& adUnitId, const AdInfo& info) {
  TraceAd(info.format, "shown");
  if (info.format == AdFormat::Interstitial) {
    ADs::onInterstitialCompleted(info.networkName);
    ADs::onInterstitialShown();
    // The next interstitial is requested while this one is still on screen, to have it ready
    // early; the close asks again. The rewarded video reloads only once it is hidden or fails to
    // display.
    LoadInterstitial();
  } else if (info.format == AdFormat::Rewarded) {
    ADs::onRewardedShown();
  }
}

void ADs_Applovin::OnAdDisplayFailedEvent(const std::string& adUnitId, const AdInfo& info, int errorCode) {
  TraceAd(info.format, "display_failed");
  if (info.format == AdFormat::Interstitial) {
    // The game waits for a close that will never come; a failure must not leave the player's
    // tap without effect.
    ADs::onInterstitialDisplayFailed();
    LoadInterstitial();
  } else if (info.format == AdFormat::Rewarded) {
    LoadRewarded();
  }
}

void ADs_Applovin::OnAdHiddenEvent(const std::string& adUnitId, const AdInfo& info) {
  TraceAd(info.format, "hidden");
  if (info.format == AdFormat::Interstitial) {
    // The game's continuation runs inside this call, so by the time the load below is reached the
    // game may have moved on or asked for another ad.
    ADs::onInterstitialHidden();
    LoadInterstitial();
  } else if (info.format == AdFormat::Rewarded) {
    // The reward is paid before the game's sound comes back.
    if (_rewardedFinished) {
      ADs::onRewardedClosed(info.networkName, 0);
      _rewardedFinished = false;
    }
    ADs::onRewardedHidden();
    LoadRewarded();
  }
}

void ADs_Applovin::OnAdReceivedRewardEvent(const std::string& adUnitId, const AdInfo& info) {
  TraceAd(AdFormat::Rewarded, "reward");
  // Only remembers the reward. Payment waits for OnAdHiddenEvent, so the service has to report the
  // reward before the close.
  _rewardedFinished = true;
  ADs::onRewardedCompleted(info.networkName);
}

void ADs_Applovin::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& info) {
  TraceAd(info.format, "revenue");
  // The country is the one received when the SDK started, not one carried by this event.
  ADs::onRevenuePaid(adUnitId, info.networkName, _countryCode, info.revenue, kCurrency);
}

void ADs_Applovin::TraceAd(AdFormat format, const char* event) {
  eng::Trace::Emit("ad", {{"format", AdFormatName(format)}, {"event", event}});
}

void ADs_Applovin::Reset() {
  // Handlers are detached first, so no event can arrive and set flags once they are cleared. A
  // CheckFailed still waiting in TimerCall afterwards finds both failure flags false and does
  // nothing.
  for (auto& unsubscribe : s_unsubscribe) unsubscribe();
  s_unsubscribe.clear();
  s_service = nullptr;
  s_sdkKey.clear();
  _initialized = _initializedCore = false;
  _adTypes = ADType::None;
  _rewardedFinished = _bannerCreated = _showBannerAuto = false;
  _rewardedFailed = _interstitialFailed = false;
  _countryCode.clear();
  _interstitialAdUnitId.clear();
  _rewardedAdUnitId.clear();
  _bannerAdUnitId.clear();
  _mrecAdUnitId.clear();
}

}  // namespace qp

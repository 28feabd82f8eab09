// The adapter between the facade ADs and the ad-mediation service: starts the service once per
// launch, keeps one interstitial and one rewarded video loading (a failed load is retried every
// 2 s of real time through TimerCall, without limit), creates the banner and the medium rectangle, and turns the
// service's events into the facade's notifications and the trace's `ad` events. All static;
// the app hands in the service and the ad units (Configure) before the screen controller calls
// ADs.Init. The flags reset on every launch (Reset). Main thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_type.h"
#include "ads/ad_units.h"
#include "ads/mediation_service.h"

namespace qp {

class ADs_Applovin {
 public:
  static constexpr float kRetrySeconds = 2.0f;
  static constexpr const char* kCurrency = "USD";

  // The service and the build's ad units; the service outlives every call (until Reset).
  static void Configure(MediationService* service, AdUnits units);
  static MediationService* Service() { return s_service; }

  static void Init(ADType adType, bool showBannerAuto);
  static void Command(const std::string& cmd);
  static void UserConsent(bool consent);
  static void Cache(ADType adType);
  static bool HasInterstitial();
  static bool ShowInterstitial();
  static bool HasRewardedVideo();
  static bool ShowRewardedVideo();
  static void ShowBanner(bool top);
  static void HideBanner(bool top);
  static bool HasBanner() { return _bannerCreated; }
  static void ShowMREC();
  static void HideMREC();
  // Reloads every format whose last load failed.
  static void CheckFailed();

  // Service events.
  static void OnSdkInitializedEvent(const SdkConfiguration& config);
  static void OnAdLoadedEvent(const std::string& adUnitId, const AdInfo& info);
  static void OnAdLoadFailedEvent(const std::string& adUnitId, AdFormat format, int errorCode);
  static void OnAdDisplayedEvent(const std::string& adUnitId, const AdInfo& info);
  static void OnAdDisplayFailedEvent(const std::string& adUnitId, const AdInfo& info, int errorCode);
  static void OnAdHiddenEvent(const std::string& adUnitId, const AdInfo& info);
  static void OnAdReceivedRewardEvent(const std::string& adUnitId, const AdInfo& info);
  static void OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& info);

  static bool IsInitialized() { return _initialized; }
  static bool IsCoreInitialized() { return _initializedCore; }
  static const std::string& CountryCode() { return _countryCode; }
  static std::string MediationName() { return s_service ? s_service->MediationName() : std::string(); }
  // Unsubscribes from the service and forgets it, all flags back to a fresh launch.
  static void Reset();

 private:
  static void LoadInterstitial();
  static void LoadRewarded();
  static void ScheduleCheckFailed();
  static void TraceAd(AdFormat format, const char* event);

  static inline MediationService* s_service = nullptr;
  static inline std::string s_sdkKey;
  static inline std::vector<std::function<void()>> s_unsubscribe;

  static inline bool _initialized = false;
  static inline bool _initializedCore = false;
  static inline ADType _adTypes = ADType::None;
  static inline bool _rewardedFinished = false;
  static inline bool _bannerCreated = false;
  static inline bool _showBannerAuto = false;
  static inline bool _rewardedFailed = false;
  static inline bool _interstitialFailed = false;
  static inline std::string _countryCode;
  static inline std::string _interstitialAdUnitId;
  static inline std::string _rewardedAdUnitId;
  static inline std::string _bannerAdUnitId;
  static inline std::string _mrecAdUnitId;
};

}  // namespace qp

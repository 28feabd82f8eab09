// The ad facade the rest of the game calls: decides when an interstitial may be shown (the
// pacing rule, driven by remote settings), keeps the impression counters, sends the impression
// and revenue events, and hands the adapter's notifications back to the game as callbacks.
// All static; nothing runs before Init (called by the screen controller once consent is
// settled). Stored callbacks live until replaced; `_interShift` lives for the launch. Main thread.
#pragma once
#include <functional>
#include <string>

#include "ads/ad_type.h"

namespace qp {

class ADs {
 public:
  using Callback = std::function<void()>;
  using RewardCallback = std::function<void(int value)>;
  using AdCallback = std::function<void(bool rewarded)>;

  static void Init(ADType adType, bool showBannerAuto);
  static void UserConsent(bool consent);
  // "show_debugger", "set_restricted_user_false"; anything else does nothing.
  static void Command(const std::string& cmd);
  // Nothing at the facade: the adapter loads by itself.
  static void Cache(ADType adType) {}

  static bool HasInterstitial();
  static bool HasRewardedVideo();
  // True when an interstitial is being shown: closeEvent then runs when it closes. False when
  // none can be shown now: nothing is stored and the caller goes on by itself.
  static bool ShowInterstitial(Callback closeEvent);
  // One interstitial opportunity under the pacing rule; every call counts ("ad_counter").
  static bool ShowInterstitialAuto(Callback closeEvent);
  // Shows only when at least `seconds` have passed since the last show, close or reward.
  static bool ShowInterstitialInterval(int seconds, Callback closeEvent);
  // rewEvent(0) runs after the video closed, and only when the player earned the reward.
  static bool ShowRewardedVideo(RewardCallback rewEvent);
  static bool ShowBanner(bool top);
  static void HideBanner(bool top);
  static bool HasBanner();
  static bool ShowMREC();
  static void HideMREC();

  // The run controller's two notifications (sound and vibration off and back); each call
  // replaces the previous subscriber.
  static void SubscribeShown(AdCallback onShown) { _AdShown = std::move(onShown); }
  static void SubscribeHidden(AdCallback onHidden) { _AdHidden = std::move(onHidden); }

  // Notifications from the adapter.
  static void onInterstitialCompleted(const std::string& adSource);
  static void onInterstitialShown();
  static void onInterstitialHidden();
  // An interstitial that was asked for but could not be displayed: the game goes on as if no ad
  // had been ready (its close continuation runs); nothing was shown, so no impression, sound
  // change or interval restart.
  static void onInterstitialDisplayFailed();
  static void onRewardedCompleted(const std::string& adSource);
  static void onRewardedClosed(const std::string& adSource, int value);
  static void onRewardedShown();
  static void onRewardedHidden();
  static void onBannerLoaded(const std::string& adSource) {}
  static void onRevenuePaid(const std::string& adUnit, const std::string& networkName, const std::string& country,
                            double price, const std::string& currency);

  static bool IsInitialized() { return _initialized; }
  static int InterShift() { return _interShift; }
  // Back to a fresh launch: callbacks dropped, shift 0 (tests; app teardown).
  static void Reset();

  static inline AdCallback _AdShown;
  static inline AdCallback _AdHidden;

  // Store keys and temporary variables.
  static constexpr const char* kImprInterstitial = "ad_impr_interstitial";
  static constexpr const char* kImprRewarded = "ad_impr_rewarded";
  static constexpr const char* kImprInterstitialDaily = "ad_impr_interstitial_daily";
  static constexpr const char* kLastShowTime = "last_show_interstitial_time";
  static constexpr int kMaxIntervalSeconds = 86400;  // the longest remote interval taken

 private:
  // Whole seconds of real time since launch.
  static int NowSeconds();

  static inline bool _initialized = false;
  static inline Callback _InterstitialCompleted;
  static inline RewardCallback _RewardedCompleted;
  static inline int _interShift = 0;
};

}  // namespace qp

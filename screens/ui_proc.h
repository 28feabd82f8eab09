// The one screen controller of the game scene: holds every screen and the in-game HUD, runs the
// start-up sequence (loading cover on the first launch, consent, start of the ad, analytics and
// social services) and every transition between main menu, play, game over, win, shop, rating
// prompts and interstitials. Game reports crashes and finishes to it; the screens' buttons call
// its onClick handlers. One per scene, registered as Instance() from construction; the scene
// assembly sets every reference before the object is first activated.
#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/run_control.h"

namespace qp {

class CameraProc;
class GameUI;
class Window;
class WndMainMenu;
class WndGameOver;
class wndGameWin;
class wndMessage;
class wndLoading;

class UIProc : public eng::Component {
  ENG_COMPONENT(UIProc)
 public:
  using Callback = std::function<void()>;
  using RewardCallback = std::function<void(int value)>;

  UIProc();
  UIProc(const UIProc& other);
  ~UIProc() override;
  static UIProc* Instance() { return _instance; }

  // Scene references.
  eng::Ref<CameraProc> m_camProc;
  eng::Ref<GameUI> m_gameUI;
  eng::Ref<RunControl> m_game;
  eng::Ref<WndMainMenu> m_mainMenu;
  eng::Ref<WndGameOver> m_wndGameOver;
  eng::Ref<wndGameWin> m_wndGameWin;
  eng::Ref<Window> m_wndRateUS;
  eng::Ref<Window> m_wndShop;
  eng::Ref<wndMessage> m_msg;
  eng::Ref<wndLoading> m_wndLoading;
  eng::Ref<Window> m_skinOffer;
  eng::Ref<eng::Object> m_bannerCover;
  eng::Ref<eng::Object> m_imgGDPRLock;

  // What the start-up and the prompts ask of other parts, as functions the scene assembly sets.
  // Each stays a function because the screen tests stand in for it (and the first three reach
  // parts screens/ does not include). Unset, each answers as an outside service that is not ready:
  // false, nothing shown, and the flow goes on.
  struct Hooks {
    // GameServices::StartOutsideServices (app/, above screens/), once per launch; tests count it.
    // Unset, UIProc calls Analytics.Initialize, FireBaseMan.Init and FBMan.InitFB itself.
    Callback startAnalytics;
    // UserConsentManager's HandleGdpr(onConfirmed) and HasUserConsent (consent/); tests hold
    // the confirmation back or choose the answer.
    std::function<void(Callback onConfirmed)> handleGdpr;
    std::function<bool()> hasUserConsent;
    // WndRateUS::CanShow(force), wndSkinOffer::CheckShow(), wndShop::CheckAvailableItems(): the
    // skin screens are built apart from these, and tests choose each answer or record the call.
    std::function<bool(bool force)> rateUsCanShow;
    std::function<bool()> skinOfferCheckShow;
    std::function<int()> shopCheckAvailableItems;
    // NativeRateInApp::CanRateInApp() and ShowRate(): the platform's own prompt, which tests
    // stand in for.
    std::function<bool()> canRateInApp;
    std::function<bool()> showNativeRate;
  };
  Hooks m_hooks;

  void Awake() override;
  void OnEnable() override;

  void ShowMainMenu(bool show);
  void ShowGameOver(bool canContinue, int scores);
  void ShowWin(int level, int scores);
  void ShowMessage(const std::string& text);
  bool ShowRateUS(bool force);
  bool ShowInterstitial(Callback closeEvent);
  void onShowInterstitialProc(Callback closeEvent);
  void onNextProc();

  void onClickContinue();
  void onClickNext(bool doubleScore);
  void onClickRestart();
  void onClickSmartRestart();
  void onClickShop();
  void onClickPlayMain();

  void CheckUserConsent();

  // The debug sink: discards its input.
  void DebugOut(const std::string& str) {}
  void DebugOut(int channel, const std::string& str) {}

  // The instance's hooks (an empty set when there is no controller).
  static const Hooks& Services();

  int LastRestartLevel() const { return _lastRestartLevel; }

 private:
  void onConsentConfirmed();
  void continueReward(int value);
  void x2Reward(int value);
  void nextContinuation();
  void restartContinuation();

  int _lastRestartLevel = -1;
  // The player has left the shown result screen (next, restart, or the doubled score paid): a
  // second tap before the next result screen, also one in the same frame while an interstitial
  // is coming up, must not run its continuation again.
  bool _resultLeft = false;
  bool _enabledOnce = false;
  static inline UIProc* _instance = nullptr;
};

}  // namespace qp

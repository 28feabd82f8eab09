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

namespace qp {

class CameraProc;
class Game;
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
  eng::Ref<Game> m_game;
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

  // Parts of the game not in this build yet, reached through functions their owners set. Until
  // set, each answers as an outside service that is not ready: false, nothing shown, and the
  // flow goes on.
  struct Hooks {
    // Analytics.Initialize(), FireBaseMan.Init(), FBMan.Instance.InitFB() as the app runs them
    // (once per launch); without it UIProc makes the three calls itself.
    Callback startAnalytics;
    // UserConsentManager.Instance: HandleGdpr(onConfirmed) and HasUserConsent.
    std::function<void(Callback onConfirmed)> handleGdpr;
    std::function<bool()> hasUserConsent;
    // WndRateUS.CanShow(force), wndSkinOffer.CheckShow(), wndShop.CheckAvailableItems().
    std::function<bool(bool force)> rateUsCanShow;
    std::function<bool()> skinOfferCheckShow;
    std::function<int()> shopCheckAvailableItems;
    // NativeRateInApp.CanRateInApp() and ShowRate().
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
  bool _enabledOnce = false;
  static inline UIProc* _instance = nullptr;
};

}  // namespace qp

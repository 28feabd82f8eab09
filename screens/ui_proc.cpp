/*
 * Moves the player between the menu, a run and its result screens, and starts the outside services
 * once consent is settled. Opening a result screen clears _resultLeft; the first accepted next or
 * restart sets it and passes a continuation to onShowInterstitialProc, which runs it at once or
 * leaves it to the interstitial's close. A paid doubling sets the same flag but skips the
 * interstitial and calls onNextProc after 2 s. Continuing a crashed run keeps the level and takes
 * neither path.
 */
#include "screens/ui_proc.h"

#include "ads/ads.h"
#include "ball/camera_proc.h"
#include "base/analytics.h"
#include "base/fb_man.h"
#include "base/firebase_man.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/core/log.h"
#include "screens/game_ui.h"
#include "screens/wnd_game_over.h"
#include "screens/wnd_game_win.h"
#include "screens/wnd_loading.h"
#include "screens/wnd_main_menu.h"
#include "screens/wnd_message.h"

namespace qp {

namespace {
// The fallback's type is taken from the call itself, so it is not deduced and converts to the
// hook's result type; an unset hook yields it, as when rateUsCanShow gives false.
template <class F, class... Args>
auto CallOr(const F& f, decltype(f(std::declval<Args>()...)) fallback, Args&&... args) {
  return f ? f(std::forward<Args>(args)...) : fallback;
}
}  // namespace

UIProc::UIProc() { _instance = this; }
UIProc::UIProc(const UIProc& other) : eng::Component(other), m_hooks(other.m_hooks) { _instance = this; }
UIProc::~UIProc() {
  // An older controller destroyed after a newer one registered must not clear the newer
  // registration.
  if (_instance == this) _instance = nullptr;
}

const UIProc::Hooks& UIProc::Services() {
  static const Hooks kNone;
  return _instance ? _instance->m_hooks : kNone;
}

void UIProc::Awake() {
  if (m_skinOffer) m_skinOffer->Hide();
  if (m_wndGameWin) m_wndGameWin->Hide();
  // The shop builds its content in its show and hide notifications; run them once out of sight.
  if (m_wndShop) {
    m_wndShop->Show(true);
    m_wndShop->Show(false);
  }
}

void UIProc::OnEnable() {
  if (_enabledOnce) return;
  _enabledOnce = true;
  Stats& stats = Stats::Instance();
  const bool firstLaunch = !stats.HasParam("init_ads_delay");
  DebugOut(std::string("FIRST launch: ") + (firstLaunch ? "True" : "False"));
  DebugOut("DAY: " + std::to_string(stats.DaysFromStart()));
  CheckUserConsent();
  // CheckUserConsent tells a first launch by this key being absent, so it must run before the key
  // is written, or the loading cover would never show.
  stats.SetParam("init_ads_delay", 0.1f);
  m_mainMenu->Show(true);
}

void UIProc::CheckUserConsent() {
  if (!Stats::Instance().HasParam("init_ads_delay")) m_wndLoading->Show(true);
  if (m_hooks.handleGdpr)
    m_hooks.handleGdpr([this] { onConsentConfirmed(); });
  else
    onConsentConfirmed();  // no consent flow in this build: nothing to wait for
}

void UIProc::onConsentConfirmed() {
  ADs::UserConsent(CallOr(m_hooks.hasUserConsent, false));
  ADs::Command("set_restricted_user_false");
  ADs::Init(ADType::All, true);
  if (m_hooks.startAnalytics) {
    m_hooks.startAnalytics();
  } else {
    Analytics::Initialize();
    FireBaseMan::Init();
    FBMan::Instance().InitFB();
  }
  m_wndLoading->Hide(0.3f);
  if (m_imgGDPRLock) m_imgGDPRLock->SetActive(false);
}

void UIProc::ShowMainMenu(bool show) {
  // Show(false) notifies and traces even when nothing changes, so hiding is skipped for a menu
  // already hidden.
  if (show)
    m_mainMenu->Show(true);
  else if (m_mainMenu->IsVisible())
    m_mainMenu->Show(false);
}

void UIProc::ShowGameOver(bool canContinue, int scores) {
  _resultLeft = false;
  m_gameUI->HideScore();
  m_wndGameOver->Show(canContinue, scores);
}

void UIProc::ShowWin(int level, int scores) {
  _resultLeft = false;
  m_gameUI->HideTop(true);
  m_wndGameWin->Show(level, scores);
}

void UIProc::ShowMessage(const std::string& text) { m_msg->Show(text); }

bool UIProc::ShowRateUS(bool force) {
  if (!m_wndRateUS || !CallOr(m_hooks.rateUsCanShow, false, force)) return false;
  m_wndRateUS->Show(true);
  return true;
}

bool UIProc::ShowInterstitial(Callback closeEvent) { return ADs::ShowInterstitialAuto(std::move(closeEvent)); }

void UIProc::onShowInterstitialProc(Callback closeEvent) {
  Stats& stats = Stats::Instance();
  if (stats.GetParamInt("rate_showed", 0) == 0 && CallOr(m_hooks.canRateInApp, false) &&
      stats.level() >= stats.GetRemoteInt("inapp_rate_level_ios", 9)) {
    // The continuation runs first, so after a win at level 9 the prompt is recorded under level
    // 10; after a restart it stays 9.
    if (closeEvent) closeEvent();
    if (m_hooks.showNativeRate) m_hooks.showNativeRate();
    stats.SetParam("rate_showed", stats.level());
    stats.SetParam("rate_showed_day", stats.DaysFromStart());
    Analytics::SendEvent("SHOW_RATE_US", "day", stats.DaysFromStart(), "level", stats.level());
    return;
  }
  // The rate window goes over the new level; with an interstitial the continuation waits for
  // its close.
  if (ShowRateUS(false) || !ShowInterstitial(closeEvent)) {
    // ShowInterstitial got its own copy of closeEvent, so it is still callable here when no ad
    // opened.
    if (closeEvent) closeEvent();
    CallOr(m_hooks.skinOfferCheckShow, false);
  }
}

void UIProc::onNextProc() {
  Stats& stats = Stats::Instance();
  stats.level(stats.level() + 1);
  m_gameUI->HideTop(false);
  m_wndGameWin->Show(false);
  if (m_game) m_game->Restart();
  m_gameUI->UpdateUI(0, stats.scores());
  m_mainMenu->Show(true);
}

void UIProc::onClickContinue() {
  // Once a video starts, the offer is withdrawn and its countdown stopped; with none started the
  // offer stays.
  if (ADs::ShowRewardedVideo([this](int v) { continueReward(v); })) m_wndGameOver->DisableContinue();
}

void UIProc::continueReward(int) {
  Stats& stats = Stats::Instance();
  YaMetrica::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "continue");
  Analytics::SendEvent("REWARDED_OK", "day", stats.DaysFromStart(), "level", stats.level(), "placement", "continue");
  if (m_game) m_game->Continue();
  m_wndGameOver->Show(false);
}

void UIProc::onClickNext(bool doubleScore) {
  if (_resultLeft) return;
  if (doubleScore) {
    // The flag stays clear until the reward arrives, so an unpaid video leaves the plain next
    // button working.
    ADs::ShowRewardedVideo([this](int v) { x2Reward(v); });
    return;
  }
  _resultLeft = true;
  onShowInterstitialProc([this] { nextContinuation(); });
}

void UIProc::x2Reward(int) {
  // The doubled score leaves the win screen by itself in 2 s; a tap on "next" meanwhile would
  // raise the level a second time.
  if (_resultLeft) return;
  _resultLeft = true;
  YaMetrica::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "x2_coins");
  Analytics::SendEvent("REWARDED_OK", "day", Stats::Instance().DaysFromStart(), "placement", "x2_coins");
  m_wndGameOver->Show(false);
  m_wndGameWin->Complete(true);
  Invoke("onNextProc", 2.0f, [this] { onNextProc(); });
}

// Also reached from the game-over screen through onClickSmartRestart, so both result screens are
// closed.
void UIProc::nextContinuation() {
  m_wndGameOver->Show(false);
  m_wndGameWin->Complete(false);
  onNextProc();
}

void UIProc::onClickRestart() {
  if (_resultLeft) return;
  _resultLeft = true;
  onShowInterstitialProc([this] { restartContinuation(); });
}

void UIProc::restartContinuation() {
  m_gameUI->HideTop(false);
  m_wndGameOver->Show(false);
  m_mainMenu->Show(true);
  m_gameUI->UpdateUI(0, 0);
  if (m_game) m_game->Restart();
}

// The first use on a level restarts it, the second moves on: at level 7 the first stores 7 and
// restarts, the next finds 7 and goes through onClickNext to level 8.
void UIProc::onClickSmartRestart() {
  const int level = Stats::Instance().level();
  if (_lastRestartLevel == level) {
    onClickNext(false);
    return;
  }
  _lastRestartLevel = level;
  onClickRestart();
}

void UIProc::onClickShop() {
  if (m_camProc) m_camProc->SetOffset(-0.5f, 0, 0, 0.5f);
  m_gameUI->HideTop(true);
  if (m_wndShop) m_wndShop->Show(true);
}

void UIProc::onClickPlayMain() { ShowMainMenu(false); }

}  // namespace qp

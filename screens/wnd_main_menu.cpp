/*
 * Carries the player's mute choices between Stats, the switches and the sound and vibration
 * services, and decides on each display whether the shop badge and the save notice appear. A
 * switch handler stores the new value first and then passes on what Stats returns. The settings
 * handlers also share one counter, which the vibration handler tests.
 */
#include "screens/wnd_main_menu.h"

#include "ads/ads.h"
#include "base/analytics.h"
#include "base/stats.h"
#include "engine/core/time.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/ui_selectable.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"
#include "screens/ui_proc.h"

namespace qp {

void WndMainMenu::OnEnable() {
  if (m_enabledOnce) return;
  m_enabledOnce = true;
  // The shop button sits 40 units higher on iOS; this build is not one.
  Stats& stats = Stats::Instance();
  Vibro::Mute(stats.muteVibro());
  SoundsMan::MuteSFX(stats.muteSFX());
}

void WndMainMenu::onShowWnd() {
  m_settings->SetActive(false);
  Stats& stats = Stats::Instance();
  m_sfxMute->SetIsOn(stats.muteSFX(), false);
  m_vibroMute->SetIsOn(stats.muteVibro(), false);
  // The shop stores this count when it opens, so the badge means skins gained since then: 3 stored
  // and 4 now lights it. With no counting service set, now is 0 and the default of 1 keeps the
  // badge off.
  const int stored = stats.GetParamInt("shop_available_items", 1);
  const auto& count = UIProc::Services().shopCheckAvailableItems;
  const int now = count ? count() : 0;
  m_btnShopIcon->SetActive(stored < now);
  // Shown again while the menu stays up (a second Show) but gone once the player left it.
  if (!m_saveNoticeShown && !stats.IsProgressSaved() && m_saveNotice) {
    m_saveNotice->SetActive(true);
    m_saveNoticeShown = true;
  }
}

void WndMainMenu::onHideWnd() {
  if (m_saveNotice) m_saveNotice->SetActive(false);
}

void WndMainMenu::onClickShop() { m_btnShopIcon->SetActive(false); }

void WndMainMenu::onClickSettings() {
  if (!m_settings->ActiveSelf()) m_showDebugger += 100;
  m_settings->SetActive(!m_settings->ActiveSelf());
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("click_SETTINGS", "level", stats.level(), "day", stats.DaysFromStart());
}

void WndMainMenu::onClickMute() {
  Stats& stats = Stats::Instance();
  stats.muteSFX(m_sfxMute->IsOn());
  SoundsMan::MuteSFX(stats.muteSFX());
  m_showDebugger += 10;
}

void WndMainMenu::onClickVibro() {
  Stats& stats = Stats::Instance();
  stats.muteVibro(m_vibroMute->IsOn());
  Vibro::Mute(stats.muteVibro());
  m_showDebugger += 1;
  // Opening the panel adds 100, a sound flip 10 and a vibration flip 1, so one opening, two sound
  // flips and three vibration flips give 123. Nothing lowers the counter, so overshooting the
  // target rules the gesture out.
  if (m_showDebugger == m_debuggerTarget && eng::Time::GameTime() < kDebuggerWindowSeconds)
    ADs::Command("show_debugger");
}

void WndMainMenu::onClickRateUS() {
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("click_SETTINGS_RATE_US", "level", stats.level(), "day", stats.DaysFromStart());
  UIProc* ui = UIProc::Instance();
  if (!ui || !ui->ShowRateUS(true)) eng::UrlOpener::Instance().Open(GetMyURL());
}

void WndMainMenu::onClickInfo() {
  if (m_wndInfo) m_wndInfo->Show(true);
  m_settings->SetActive(false);
}

}  // namespace qp

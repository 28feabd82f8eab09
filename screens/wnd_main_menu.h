// The main menu over the freshly built level: the shop button with a badge for newly unlocked
// skins, the settings panel (sound and vibration switches, rate button, information button) and
// a hidden gesture in the settings that opens the ad service's debugging screen. UIProc shows it
// at start-up and after every restart or next level; the first press of the play area hides it.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace eng {
class UIToggle;
}

namespace qp {

class WndMainMenu : public Window {
  ENG_COMPONENT(WndMainMenu)
 public:
  eng::Ref<Window> m_wndInfo;
  eng::Ref<eng::Object> m_settings;
  eng::Ref<eng::Object> m_btnSettInfo;
  eng::Ref<eng::Object> m_btnShop;
  eng::Ref<eng::Object> m_btnShopIcon;
  eng::Ref<eng::UIToggle> m_sfxMute;
  eng::Ref<eng::UIToggle> m_vibroMute;
  // "Progress can't be saved right now": shown on the first display of the menu while the
  // store cannot write, once a run.
  eng::Ref<eng::Object> m_saveNotice;
  // Build settings: the value the debugging gesture's counter must reach on a vibration flip,
  // and the game's page in the app store.
  int m_debuggerTarget = 0;
  std::string m_storeUrl;

  // Seconds of game clock after which the debugging gesture no longer fires.
  static constexpr double kDebuggerWindowSeconds = 15;

  void OnEnable() override;
  void onShowWnd() override;
  void onHideWnd() override;
  void onClickShop();
  void onClickSettings();
  void onClickMute();
  void onClickVibro();
  void onClickRateUS();
  void onClickInfo();
  std::string GetMyURL() const { return m_storeUrl; }

  int DebuggerCounter() const { return m_showDebugger; }

 private:
  int m_showDebugger = 0;
  bool m_enabledOnce = false;
  bool m_saveNoticeShown = false;
};

}  // namespace qp

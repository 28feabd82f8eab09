// The level-won screen: pops in and counts up the level's coin figure, pulses the x2 button
// (the figure doubles for a rewarded video), shows a button for going on without doubling after a
// moment, and a button to the game's social-media page. UIProc opens it when the level is
// finished and ends it with Complete once the player goes on.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace eng {
class UIText;
class CanvasGroup;
}  // namespace eng

namespace qp {

class wndGameWin : public Window {
  ENG_COMPONENT(wndGameWin)
 public:
  eng::Ref<eng::UIText> m_txtCoins;
  eng::Ref<eng::Object> m_instagram;
  eng::Ref<eng::Object> m_coin3D;
  eng::Ref<eng::CanvasGroup> m_coreGroup;
  eng::Ref<eng::Object> m_btnDouble;
  eng::Ref<eng::Object> m_btnNoThanks;
  eng::Ref<eng::Object> m_groupNext;
  eng::Ref<eng::Object> m_groupDouble;
  // The default of the remote "url_instargam": the maker's social-media page (a build setting).
  std::string m_defaultSocialUrl;

  using Window::Show;
  void Show(int level, int coins);
  void Complete(bool doubleScore);
  void StartFx();
  void DelayHide() { Show(false); }
  void _OneSec();
  void onClickInstagram();

  int Coins() const { return m_coins; }

 private:
  int m_coins = 0;
};

}  // namespace qp

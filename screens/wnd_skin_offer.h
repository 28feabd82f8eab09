// The skin offer between levels: a locked skin of the shop's second sheet hops onto the screen
// and can be had for one rewarded video. UIProc's between-levels step calls CheckShow, which
// opens the window at most once per "skn_timer_next" period (240 s, 480 s after a reward).
// The skin model is made on every display and destroyed on hide.
#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace qp {

class wndSkinOffer : public Window {
  ENG_COMPONENT(wndSkinOffer)
 public:
  eng::Ref<eng::Object> m_skinCore;  // the skin model goes under it
  eng::Ref<eng::Object> m_btnReward;
  eng::Ref<eng::Object> m_btnClose;

  // The skins offered first, in this order, while they are locked.
  static constexpr int kPriority[] = {17, 20, 12, 19, 23, 15};
  static constexpr const char* kTimer = "skn_timer_next";
  static constexpr const char* kCounter = "skn0ffr_shwcounter";
  static constexpr double kMinRunSeconds = 40;
  static constexpr int kMinLevel = 10;
  static constexpr float kModelScale = 500;

  using Window::Show;
  bool CheckShow();
  void Show(int skinID);
  static int GetRandomSkin(const std::vector<int>& items, int offset);
  void onClickReward();
  void onClickClose() { Show(false); }

  void onShowWnd() override;
  void onHideWnd() override;
  void Update() override;

  int SelectedSkin() const { return m_selectedSkinId; }
  eng::Object* SkinModel() const { return m_skinObj.Get(); }

 private:
  void reward(int value);

  eng::Ref<eng::Object> m_skinObj;
  int m_selectedSkinId = -1;
};

}  // namespace qp

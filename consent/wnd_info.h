// The information screen, opened from the main menu's settings panel: the terms popup again
// and, once the platform consent form applies to this player, the privacy-options form.
// Lives with the other screens; its buttons are bound to the handlers below.
#pragma once
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "screens/window.h"

namespace qp {

class wndInfo : public Window {
  ENG_COMPONENT(wndInfo)
 public:
  eng::Ref<eng::Object> m_btnCMP;

  void onShowWnd() override;
  void onClickOK() { Hide(); }
  void onClickGDPR();
  void onClickCMP();
  // The privacy-options form's answer: a failure says there is no connection.
  void onShowOK(bool res);
};

}  // namespace qp

// The loading cover shown over the main menu on the first launch until consent is settled.
// UIProc shows it at start-up and hides it with a short delay from the consent-confirmed handler.
#pragma once
#include "screens/window.h"

namespace qp {

class wndLoading : public Window {
  ENG_COMPONENT(wndLoading)
 public:
  using Window::Hide;
  // Hide() after `time` seconds, as a delayed call by name.
  void Hide(float time);
};

}  // namespace qp

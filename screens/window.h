// The base of every screen: a screen is a scene object shown by activating it and hidden by
// deactivating it. Show runs the onShowWnd / onHideWnd notification on every call (also when
// the state does not change) and reports the call to the harness trace as a `screen` event.
// Screens live as long as the scene; UIProc and the screens' own handlers show and hide them.
#pragma once
#include "engine/core/component.h"

namespace qp {

class Window : public eng::Component {
 public:
  void Show(bool visible);
  void Hide() { Show(false); }
  // The screen's own object is active (its parents are not looked at).
  bool IsVisible() const;

  virtual void onShowWnd() {}
  virtual void onHideWnd() {}
};

}  // namespace qp

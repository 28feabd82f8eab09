/*
 * Switches a screen's object on or off first and notifies afterwards, so onHideWnd already runs on
 * an inactive object.
 */
#include "screens/window.h"

#include "engine/core/object.h"
#include "engine/core/trace.h"

namespace qp {

void Window::Show(bool visible) {
  GetObject()->SetActive(visible);
  if (eng::Trace::Enabled()) eng::Trace::Emit("screen", {{"name", TypeName()}, {"visible", visible}});
  if (visible)
    onShowWnd();
  else
    onHideWnd();
}

bool Window::IsVisible() const { return GetObject()->ActiveSelf(); }

}  // namespace qp

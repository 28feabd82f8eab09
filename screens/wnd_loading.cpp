/*
 * Delays the plain hide; the lambda's empty call picks Window::Hide.
 */
#include "screens/wnd_loading.h"

namespace qp {

void wndLoading::Hide(float time) {
  Invoke("Hide", time, [this] { Hide(); });
}

}  // namespace qp

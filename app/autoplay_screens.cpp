#include "app/autoplay_screens.h"

namespace qp {

void AutoplayScreens::Start() {
  InvokeRepeating("TapFirst", m_period, m_period, [this] { TapFirst(); });
}

void AutoplayScreens::TapFirst() {
  if (!m_click || !IsActiveAndEnabled()) return;
  for (const Tap& tap : m_taps)
    if (m_click(tap.target, tap.arg)) return;
}

}  // namespace qp

#include "app/autoplay_screens.h"

#include "engine/core/object.h"
#include "engine/ui/ui_selectable.h"

namespace qp {

void AutoplayScreens::Start() {
  InvokeRepeating("TapFirst", m_period, m_period, [this] { TapFirst(); });
}

void AutoplayScreens::TapFirst() {
  if (!m_click || !IsActiveAndEnabled()) return;
  if (CloseAdCard()) return;
  for (const Tap& tap : m_taps)
    if (m_click(tap.target, tap.arg)) return;
}

bool AutoplayScreens::CloseAdCard() {
  static const std::string kClose = "HouseAds.onClickClose";
  eng::UISelectable* close = eng::UISelectable::FindByHandler(kClose);
  if (!close) return false;
  // The promo card shows its close button once its countdown ends; the rewarded card shows it
  // throughout, and a careful person waits until the countdown is gone and the reward earned.
  const eng::Object* card = close->GetObject()->Parent();
  const eng::Object* countdown = card ? card->FindChild("Countdown") : nullptr;
  if (countdown && countdown->ActiveInHierarchy()) return true;
  m_click(kClose, std::nullopt);
  return true;
}

}  // namespace qp

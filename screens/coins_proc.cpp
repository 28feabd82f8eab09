/*
 * Queues timed effects on the icon, the number and the counter panel, and keeps the number in step
 * with the stored total. An award reads the old total, animates from it and stores the new one
 * within the same call. A missing scene reference skips its part of the show but not the award.
 */
#include "screens/coins_proc.h"

#include <charconv>
#include <memory>
#include <string>

#include "base/stats.h"
#include "engine/ui/ui_text.h"
#include "fx/effects.h"
#include "screens/coin_fly_fx.h"
#include "screens/game_ui.h"

namespace qp {
namespace {
using eng::Vec3;

void Pulse(EffectProc* fx, float peak, float up, float down) {
  fx->AddEffect(std::make_unique<FxScale>(1.0f, peak, up));
  fx->AddEffect(std::make_unique<FxScale>(peak, 1.0f, down));
}
}  // namespace

void CoinsProc::Start() {
  // The resting place must be captured before the first slide, because ShowCoins(false) returns
  // the panel to it.
  if (m_coins) m_coinsPos = m_coins->GetTransform().LocalPosition();
}

void CoinsProc::SetLabel(int value) {
  if (m_txtCoins) m_txtCoins->SetText(std::to_string(value));
}

void CoinsProc::StartCoinsFX(int addCoins, const Vec3& pos, float delay, bool autoHideCounter) {
  if (m_gameUI) m_gameUI->ShowCoins(true);
  if (m_coinsFX && m_dummyCoin) m_coinsFX->StartFx(pos, m_dummyCoin.Get(), kSpread, kFlyingCoins, delay, GetObject());

  if (m_coinImg) {
    EffectProc* icon = EffectProc::GetProc(m_coinImg.Get());
    // One second of waiting plus four rounds of 0.05 + 0.07 + 0.03 s ends at 1.6 s, as does the
    // number's 0.9 + 0.7 s, just before the 1.7 s timer.
    icon->AddEffect(std::make_unique<Effect>(1.0f));
    for (int k = 0; k < 4; ++k) {
      Pulse(icon, 1.4f, 0.05f, 0.07f);
      icon->AddEffect(std::make_unique<Effect>(0.03f));
    }
  }
  if (autoHideCounter) Invoke("_hideCounter", 1.7f, [this] { _hideCounter(); });

  Stats& stats = Stats::Instance();
  const int before = stats.coins();
  SetLabel(before);
  if (m_txtCoins) {
    EffectProc* label = EffectProc::GetProc(m_txtCoins->GetObject());
    label->AddEffect(std::make_unique<Effect>(0.9f));
    label->AddEffect(std::make_unique<FxScore>(before, before + addCoins, 0.7f));
    // Taps beside the count; the haptics limiter lets one through every 0.05 s.
    label->AddEffect(std::make_unique<FxVibro>(0, 0.7f, false));
    label->AddEffect(std::make_unique<FxVibro>(0, 0.1f, false));
    label->AddEffect(std::make_unique<FxVibro>(0, 0.06f, false));
  }
  // With 120 stored and 50 awarded, the label counts from 120 to 170 while the store already holds
  // 170.
  stats.coins(before + addCoins);
}

void CoinsProc::ShowCoins(bool show) {
  SetLabel(Stats::Instance().coins());
  if (!m_coins) return;
  EffectProc* fx = EffectProc::GetProc(m_coins.Get());
  if (show)
    fx->AddEffect(std::make_unique<FxMoveToAnchred>(Vec3(0), 0.2f));
  else
    fx->AddEffect(std::make_unique<FxMoveTo>(m_coinsPos, true, 0.2f));
}

void CoinsProc::UpdateCounter() {
  if (!m_txtCoins) return;
  const int total = Stats::Instance().coins();
  const std::string& text = m_txtCoins->Text();
  int shown = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
  // The whole label must parse as a number: "12a" stops early and an empty label fails, and both
  // go straight to the total for want of a start value.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    SetLabel(total);
    return;
  }
  EffectProc::GetProc(m_txtCoins->GetObject())->AddEffect(std::make_unique<FxScore>(shown, total, 0.7f));
}

void CoinsProc::CounterBump() {
  if (!m_coins) return;
  EffectProc* fx = EffectProc::GetProc(m_coins.Get());
  // Anything still running on the panel, a slide included, drops the bump, so repeated calls
  // cannot pile up scale effects.
  if (fx->HasEffects()) return;
  fx->AddEffect(std::make_unique<FxScale>(1.0f, 1.4f, 0.07f));
  fx->AddEffect(std::make_unique<FxScale>(1.4f, 0.9f, 0.1f));
  fx->AddEffect(std::make_unique<FxScale>(0.9f, 1.0f, 0.05f));
}

void CoinsProc::_hideCounter() {
  if (m_gameUI) m_gameUI->ShowCoins(false);
}

}  // namespace qp

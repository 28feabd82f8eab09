/*
 * Puts the values Game hands over into the HUD's texts and images. UpdateUI shows progress and
 * score at once, while the fire bar is eased: Game sets m_targetCircleAmount and FixedUpdate moves
 * the fill towards it. Apart from the circle image in FixedUpdate, the scene references are used
 * without a null test, so they must be set before OnEnable.
 */
#include "screens/game_ui.h"

#include <algorithm>
#include <string>

#include "base/stats.h"
#include "engine/core/trace.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "fx/effects.h"

namespace qp {

void GameUI::OnEnable() {
  if (m_enabledOnce) return;
  m_enabledOnce = true;
  UpdateUI(0, Stats::Instance().scores());
  ShowFireBar(false, eng::Color::White());
}

void GameUI::FixedUpdate() {
  // Half of the remaining gap closes at each step: from 0 towards 0.8 the fill goes 0.4, 0.6, 0.7.
  if (m_imgCircleBar) m_imgCircleBar->SetFillAmount((m_imgCircleBar->FillAmount() + m_targetCircleAmount) * 0.5f);
}

void GameUI::UpdateUI(float progress, int scores) {
  const int level = Stats::Instance().level();
  m_txtNumL->SetText(std::to_string(level));
  m_txtNumR->SetText(std::to_string(level + 1));
  m_imgBar->SetFillAmount(progress);
  m_txtScore->SetText(std::to_string(scores));
  if (eng::Trace::Enabled()) eng::Trace::Emit("hud", {{"progress", eng::Trace::Float(progress)}, {"score", scores}});
}

void GameUI::HideScore() { m_txtScore->SetText(""); }

void GameUI::HideTop(bool hide) {
  // Under a notch the bar rests lower by the safe area's top inset; it goes up by that too, so
  // that it leaves the screen and not only the safe area.
  float inset = 0;
  // With a canvas 1920 high and content reaching up to 1860, the inset is 60 and the hidden bar
  // goes to 460.
  if (auto* rt = m_top->GetComponent<eng::RectTransform>(); rt && rt->GetCanvas())
    inset = std::max(0.0f, rt->GetCanvas()->Size().y - rt->GetCanvas()->ContentRect().max.y);
  const eng::Vec3 to = hide ? eng::Vec3(0, kTopHiddenY + inset, 0) : eng::Vec3(0);
  EffectProc::GetProc(m_top.Get())->AddEffect(std::make_unique<FxMoveTo>(to, true, 0.2f));
}

void GameUI::SetColor(const eng::Color& c) {
  for (eng::Object* child : m_core->Children())
    if (auto* img = child->GetComponent<eng::UIImage>()) img->SetColor(eng::Color(c.r, c.g, c.b, img->GetColor().a));
}

void GameUI::SetScoreColor(const eng::Color& color, bool bold) {
  const eng::Color old = m_txtScore->GetColor();
  const float dr = old.r - color.r, dg = old.g - color.g, db = old.b - color.b, da = old.a - color.a;
  // Differences below 0.00001 in colour distance count as no change and leave the text untouched.
  if (dr * dr + dg * dg + db * db + da * da >= 1e-10f) m_txtScore->SetColor(color);
  if (m_txtScore->Bold() != bold) m_txtScore->SetBold(bold);
}

void GameUI::ShowFireBar(bool show, const eng::Color& color) {
  // Only a change of visibility empties the bar, so calling this every frame does not restart the
  // fill.
  if (m_circleBar->ActiveSelf() != show) {
    m_circleBar->SetActive(show);
    m_imgCircleBar->SetFillAmount(0);
    m_targetCircleAmount = 0;
  }
  m_imgCircleBar->SetColor(eng::Color(color.r, color.g, color.b, 0.85f));
}

void GameUI::ShowWarningFire(bool show) {
  if (m_objWarning->ActiveSelf() != show) m_objWarning->SetActive(show);
}

}  // namespace qp

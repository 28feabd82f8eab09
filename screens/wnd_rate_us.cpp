/*
 * Marks itself as shown on opening, not on an answer, so closing without a rating also uses up the
 * one prompt. A star click sets the rating that the confirm handler later reads.
 */
#include "screens/wnd_rate_us.h"

#include "base/analytics.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"

namespace qp {

bool WndRateUS::CanShow(bool force) {
  Stats& stats = Stats::Instance();
  // Tested before force, so a request from the menu is refused too once the prompt has appeared.
  if (stats.HasParam(kShownKey)) return false;
  if (force) return true;
  return stats.level() >= stats.GetRemoteInt(kLevelKey, kDefaultLevel);
}

void WndRateUS::onShowWnd() { Stats::Instance().SetParam(kShownKey, 1); }

void WndRateUS::EnableStars(int num) {
  if (!m_stars) return;
  const auto& stars = m_stars->Children();
  // With num 3, children 0 to 2 are drawn opaque and the rest at 0.36; a child without an image
  // still counts as a position.
  for (size_t i = 0; i < stars.size(); ++i)
    if (auto* image = stars[i]->GetComponent<eng::UIImage>())
      image->SetColor(eng::Color(1, 1, 1, int(i) < num ? 1.0f : kDimStarAlpha));
}

void WndRateUS::SetConfirmClickable(bool on) {
  if (!m_btnRateUs) return;
  if (auto* button = m_btnRateUs->GetComponent<eng::UIButton>()) button->SetInteractable(on);
}

void WndRateUS::onClickRate(int num) {
  m_starsRate = num;
  EnableStars(num);
  SetConfirmClickable(true);
}

void WndRateUS::onClickRateUS() {
  Hide();
  if (m_starsRate == 5) eng::UrlOpener::Instance().Open(m_storeUrl);
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("RATE_WND_RATE_US", "day", stats.DaysFromStart(), "level", stats.level(), "stars", m_starsRate);
  YaMetrica::SendEvent("click_rate_us", "stars", m_starsRate);
}

void WndRateUS::onClickClose() {
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("RATE_WND_CLICK_CLOSE", "day", stats.DaysFromStart(), "level", stats.level());
  Hide();
}

}  // namespace qp

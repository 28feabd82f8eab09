/*
 * Plays the win screen by queuing effects on the coin text, the x2 button and the coin, and ends
 * in Complete. A plain end hides at once; a doubled one counts up again, then StartFx fades the
 * content and hides the screen itself. Show must undo what that fade left behind.
 */
#include "screens/wnd_game_win.h"

#include "base/analytics.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_text.h"
#include "fx/effects.h"

namespace qp {

namespace {
template <class T, class... Args>
void Queue(EffectProc* proc, Args&&... args) {
  proc->AddEffect(std::make_unique<T>(std::forward<Args>(args)...));
}
}  // namespace

void wndGameWin::Show(int level, int coins) {
  Show(true);
  m_btnDouble->SetActive(true);
  m_btnNoThanks->SetActive(false);
  Invoke("_OneSec", 1.2f, [this] { _OneSec(); });
  m_coins = coins;

  EffectProc* text = EffectProc::GetProc(m_txtCoins->GetObject());
  Queue<FxScale>(text, 0.0f, 0.0f, 0.4f);  // the figure waits unseen, then pops in while counting
  Queue<FxScore>(text, "{0}", 0, m_coins, 1.5f);
  Queue<FxScale>(text, 0.0f, 1.3f, 0.3f);
  Queue<FxScale>(text, 1.3f, 0.9f, 0.15f);
  Queue<FxScale>(text, 0.9f, 1.0f, 0.1f);

  EffectProc* x2 = EffectProc::GetProc(m_btnDouble.Get());
  x2->ClearEffects();
  // Each pulse goes from 1.0 through 1.3 and 0.9 back to 1.0, so the three rounds join without a
  // jump.
  for (int i = 0; i < 3; ++i) {
    Queue<FxScale>(x2, 1.0f, 1.0f, 0.2f);
    Queue<FxScale>(x2, 1.0f, 1.3f, 0.2f);
    Queue<FxScale>(x2, 1.3f, 0.9f, 0.12f);
    Queue<FxScale>(x2, 0.9f, 1.0f, 0.05f);
    Queue<Effect>(x2, 1.0f);
  }

  Stats& stats = Stats::Instance();
  m_instagram->SetActive(stats.level() > 4 && !stats.HasParam("instagram_pressed"));
  // StartFx leaves the coin at scale 0 and the group at alpha 0; a leftover fade is cleared before
  // alpha is restored.
  m_coin3D->GetTransform().SetLocalScale(eng::Vec3(1));
  EffectProc::GetProc(m_coreGroup->GetObject())->ClearEffects();
  m_coreGroup->SetAlpha(1);
  m_groupDouble->SetActive(false);
  m_groupNext->SetActive(!m_groupDouble->ActiveSelf());
}

void wndGameWin::Complete(bool doubleScore) {
  m_btnDouble->SetActive(false);
  m_btnNoThanks->SetActive(false);
  if (!doubleScore) {
    Show(false);
    return;
  }
  EffectProc* text = EffectProc::GetProc(m_txtCoins->GetObject());
  // Queued before m_coins is doubled, since the count starts from the old figure: 40 runs up to
  // 80.
  Queue<FxScore>(text, "{0}", m_coins, 2 * m_coins, 0.3f);
  Queue<FxScale>(text, 1.0f, 1.5f, 0.16f);
  Queue<FxScale>(text, 1.5f, 1.0f, 0.16f);
  m_coins *= 2;
  StartFx();
}

void wndGameWin::StartFx() {
  EffectProc* coin = EffectProc::GetProc(m_coin3D.Get());
  Queue<FxScale>(coin, 1.0f, 1.3f, 0.15f);
  Queue<FxScale>(coin, 1.3f, 0.0f, 0.25f);
  // The coin's effects last 0.15 + 0.25 = 0.4 s, so hiding at 0.5 s lets them finish, well before
  // UIProc's next level at 2 s.
  Invoke("DelayHide", 0.5f, [this] { DelayHide(); });
  Queue<FxOpacity>(EffectProc::GetProc(m_coreGroup->GetObject()), 1.0f, 0.0f, 0.1f);
}

void wndGameWin::_OneSec() { m_btnNoThanks->SetActive(true); }

void wndGameWin::onClickInstagram() {
  Stats& stats = Stats::Instance();
  eng::UrlOpener::Instance().Open(stats.GetRemoteStr("url_instargam", m_defaultSocialUrl));
  stats.SetParam("instagram_pressed", 1);
  m_instagram->SetActive(false);
  Analytics::SendEvent("click_instargam");
  YaMetrica::SendEvent("click_instargam");
}

}  // namespace qp

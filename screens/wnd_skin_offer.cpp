/*
 * Decides when to offer a locked skin from the shop's second sheet, shows its model hopping, and
 * unlocks and puts on the skin after a rewarded video. CheckShow or Show(int) must set
 * m_selectedSkinId before the window opens, because onShowWnd builds the model from it. Update
 * animates that model until onHideWnd drops the reference and destroys it. Unlocking goes through
 * wndShop, so shop and offer share one state.
 */
#include "screens/wnd_skin_offer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ads/ads.h"
#include "ball/ball.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "base/analytics.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "fx/effects.h"
#include "screens/skin_icon.h"
#include "screens/wnd_shop.h"

namespace qp {
namespace {
using eng::Vec3;
}  // namespace

bool wndSkinOffer::CheckShow() {
  Stats& stats = Stats::Instance();
  if (stats.HasTimer(kTimer)) return false;
  if (eng::Time::RealTime() <= kMinRunSeconds) return false;
  if (stats.level() < kMinLevel) return false;
  if (!ADs::HasRewardedVideo()) return false;

  // Counted only once the checks above have passed. The first count of 1 gives offset 0, and later
  // ones move along the priority list.
  const int n = stats.ParamIncInt(kCounter, 1);
  std::vector<int> items;
  wndShop::HasLockedItems(1, items);
  const int c = GetRandomSkin(items, n - 1);
  if (items.empty() || c < 0) return false;
  m_selectedSkinId = c;
  Show(true);
  stats.SetTimer(kTimer, 240);
  return true;
}

void wndSkinOffer::Show(int skinID) {
  m_selectedSkinId = skinID;
  // true picks the Window overload brought in by the using declaration; without that it would
  // convert to int and call this method again.
  Show(true);
}

// The offset counts only priority skins that are still locked. With items {15, 17, 19} and offset
// 1, 17 is passed over and 19 returned. Once the offset runs past them, any locked skin may come.
int wndSkinOffer::GetRandomSkin(const std::vector<int>& items, int offset) {
  if (items.empty()) return -1;
  int count = 0;
  for (int skin : kPriority) {
    if (std::find(items.begin(), items.end(), skin) == items.end()) continue;
    if (count == offset) return skin;
    ++count;
  }
  return items[size_t(eng::Random::Range(0, int(items.size())))];
}

void wndSkinOffer::onShowWnd() {
  BallSkinMan* skins = BallSkinMan::Instance();
  eng::Object* model = skins ? skins->GetSkinInd(m_selectedSkinId) : nullptr;
  if (model && m_skinCore) {
    eng::Object* copy = GetScene()->Instantiate(model, m_skinCore.Get());
    copy->SetActive(true);
    copy->GetTransform().SetLocalScale(Vec3(kModelScale));
    if (auto* look = copy->GetComponent<BallSkin>()) look->SetTrailOn(false);
    m_skinObj = copy;

    EffectProc* fx = EffectProc::GetProc(copy);
    fx->AddEffect(std::make_unique<FxScale>(0.0f, kModelScale, 0.1f));
    fx->AddEffect(std::make_unique<FxScale>(2 * kModelScale, kModelScale, 0.2f, true));
    fx->AddEffect(std::make_unique<FxRotateZ>(-360.0f, 0.0f, 0.4f, true));
    fx->AddEffect(std::make_unique<FxRotateY>(-360.0f, 0.0f, 1.4f));

    if (auto* icon = m_skinCore->GetComponent<SkinIcon>()) {
      icon->m_model = copy;
      icon->m_baseScale = kModelScale;
      icon->m_followPosition = true;
      icon->Refresh();
    }
  }
  if (m_btnReward) {
    EffectProc* fx = EffectProc::GetProc(m_btnReward.Get());
    fx->AddEffect(std::make_unique<Effect>(0.6f));
    // Five pulses of 0.4 s, each followed by a 1.6 s rest, make about 10 s of nudging after the
    // 0.6 s lead-in.
    for (int k = 0; k < 5; ++k) {
      fx->AddEffect(std::make_unique<FxScale>(1.0f, 1.3f, 0.1f));
      fx->AddEffect(std::make_unique<FxScale>(1.3f, 0.9f, 0.2f));
      fx->AddEffect(std::make_unique<FxScale>(0.9f, 1.0f, 0.1f));
      fx->AddEffect(std::make_unique<Effect>(1.6f));
    }
  }
  if (m_btnClose) {
    EffectProc* fx = EffectProc::GetProc(m_btnClose.Get());
    // Holds the close button invisible for 0.6 s before the fade-in starts.
    fx->AddEffect(std::make_unique<FxOpacity>(0.0f, 0.0f, 0.6f));
    fx->AddEffect(std::make_unique<FxOpacity>(0.0f, 1.0f, 0.8f));
  }
}

void wndSkinOffer::Update() {
  eng::Object* model = m_skinObj.Get();
  if (!model) return;
  // Hop and squash in place; the intro effects run after this and win while they last.
  const float t = float(eng::Time::RealTime());
  eng::Transform& tr = model->GetTransform();
  tr.SetLocalPosition(Vec3(0, std::abs(120 * std::sin(6 * t)), 0));
  // The squash repeats about every 0.52 s, the same period as the hop, and scales the model
  // between 0.9 and 1.1 of kModelScale.
  const float b = 0.1f * std::sin(12 * t);
  tr.SetLocalScale(kModelScale * Vec3(1 + b, 1 - b, 1 + b));
}

void wndSkinOffer::onClickReward() {
  eng::Ref<wndSkinOffer> self(this);
  ADs::ShowRewardedVideo([self](int value) {
    if (self) self->reward(value);
  });
}

void wndSkinOffer::reward(int value) {
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("REWARDED_OK", "day", stats.DaysFromStart(), "placement", "skin_offer");
  YaMetrica::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "skin_offer");
  stats.skin(m_selectedSkinId);
  wndShop::UnlockItem(m_selectedSkinId);
  if (Ball* ball = Ball::Instance()) ball->ChangeSkin();
  // Replaces the 240 s set by CheckShow, so a taken offer brings a longer pause.
  stats.SetTimer(kTimer, 480);
  Show(false);
}

void wndSkinOffer::onHideWnd() {
  // Cleared first, along with the icon's reference, so neither Update nor the icon is left
  // pointing at a model about to be destroyed.
  m_skinObj.Reset();
  if (!m_skinCore) return;
  if (auto* icon = m_skinCore->GetComponent<SkinIcon>()) icon->m_model.Reset();
  const std::vector<eng::Object*> children = m_skinCore->Children();
  for (eng::Object* child : children) GetScene()->Destroy(child);
}

}  // namespace qp

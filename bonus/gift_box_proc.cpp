/*
 * The gift runs in timed steps: OpenGift animates box and lid, onDelay1 shows a skin two seconds
 * later, and onDelay2 follows after one more second to finish the level and hand the skin over.
 * m_selectedSkinId carries the choice from GetSkin to onDelay2, so the skin shown is the one
 * unlocked.
 */
#include "bonus/gift_box_proc.h"

#include <cmath>
#include <string>

#include "ball/ball.h"
#include "ball/ball_skin_man.h"
#include "base/stats.h"
#include "bonus/bonus_links.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/particle_system.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"

namespace qp {
namespace {

// The item number is appended, so item 15 is stored as shop_item_unlocked_15. Only the presence of
// the entry is tested here, not its value.
const std::string kUnlockedPrefix = "shop_item_unlocked_";

// Local position = start + dir × amplitude × sin(2 t), for ever.
std::unique_ptr<FxMoveFunc> Bob(const eng::Vec3& dir, float amplitude) {
  // The lambda holds copies of dir and amplitude because the effect outlives this call.
  return std::make_unique<FxMoveFunc>(
      [dir, amplitude](const eng::Vec3& start, eng::Transform& tr, Effect& fx) {
        tr.SetLocalPosition(start + dir * (amplitude * std::sin(2.0f * fx.GetLifeTime())));
      },
      -1.0f);
}

}  // namespace

bool GiftBoxProc::IsItemLocked(int item) {
  // A linked shop decides alone, and progress below 1 means locked. Without it and without Stats,
  // every item counts as locked.
  if (BonusLinks::shopItemProgress) return BonusLinks::shopItemProgress(item) < 1.0f;
  // Page 1 has no play goals: only a stored unlock opens an item there.
  return !Stats::IsInitialized() || !Stats::Instance().HasParam(kUnlockedPrefix + std::to_string(item));
}

int GiftBoxProc::HasGifts() {
  // Tries items 15 to 23 in order, so the lowest locked one is given first.
  for (int item = kFirstGiftItem + kSkippedItems; item < kFirstGiftItem + kPageSize; ++item)
    if (IsItemLocked(item)) return item;
  return -1;
}

void GiftBoxProc::OpenGift() {
  if (eng::Object* box = m_box.Get()) {
    EffectProc* fx = EffectProc::GetProc(box);
    fx->AddEffect(std::make_unique<FxScale>(eng::Vec3(1), eng::Vec3(1.2f, 0.7f, 1.2f), 0.4f));
    fx->AddEffect(std::make_unique<FxScale>(eng::Vec3(1.2f, 0.7f, 1.2f), eng::Vec3(1), 0.6f, true));
    fx->AddEffect(std::make_unique<FxMoveTo>(eng::Vec3(0, 4, 0), true, 0.8f, true));
    fx->AddEffect(std::make_unique<FxRotateY>(0.0f, 360.0f, 1.3f));
  }
  if (eng::Object* lid = m_boxTop.Get()) {
    EffectProc* fx = EffectProc::GetProc(lid);
    fx->AddEffect(std::make_unique<Effect>(2.0f));
    fx->AddEffect(std::make_unique<FxMoveTo>(eng::Vec3(0, 40, 0), true, 3.0f, true));
    fx->AddEffect(std::make_unique<FxRotateX>(0.0f, 600.0f, 1.2f));
    fx->AddEffect(std::make_unique<FxTurnActive>(false, 0.0f));
  }
  // These are the same two seconds as the plain effect added first to the lid.
  Invoke("onDelay1", 2.0f, [this] { onDelay1(); });
}

void GiftBoxProc::onDelay1() {
  eng::LogWarning("GiftBoxProc", "onDelay_1");
  SoundsMan::Play("gift_open", 0.1f, 0);
  if (m_openParticles) m_openParticles->Play();
  SpawnGift();
  Invoke("onDelay2", 1.0f, [this] { onDelay2(); });
}

eng::Object* GiftBoxProc::GetSkin() {
  const int s = HasGifts();
  // Stored before the model is looked up, so a skin whose model is missing is still unlocked by
  // onDelay2.
  m_selectedSkinId = s;
  if (s < 0) return nullptr;
  BallSkinMan* skins = BallSkinMan::Instance();
  const eng::Object* model = skins ? skins->GetSkinInd(s) : nullptr;
  if (!model) return nullptr;
  eng::Object* obj = GetScene()->Instantiate(model, GetObject());
  // The model is a child of this object, so copying the local position puts it at the box only
  // while the box is a direct child too.
  if (eng::Object* box = m_box.Get()) obj->GetTransform().SetLocalPosition(box->GetTransform().LocalPosition());
  return obj;
}

void GiftBoxProc::SpawnGift() {
  eng::Object* model = GetSkin();
  m_skinObj = model;
  // With no model the box does not sink and no shine appears, but onDelay2 still runs.
  if (!model) return;
  EffectProc* fx = EffectProc::GetProc(model);
  const eng::Vec3 scale = model->GetTransform().LocalScale();
  fx->AddEffect(std::make_unique<FxMove>(eng::Vec3(0, 1.6f, 0), 0.5f, true));
  // The growth is relative to the model's own scale: 0.5 would end at 3.
  fx->AddEffect(std::make_unique<FxScale>(scale, scale * 6.0f, 0.5f, true));
  fx->AddEffect(std::make_unique<FxRotateXYZQ>(model->GetTransform().Rotation(), eng::Quat(1, 0, 0, 0), false, 0.5f));
  fx->AddEffect(Bob(eng::Vec3(0, 1, 0), 0.36f));

  if (eng::Object* box = m_box.Get()) {
    EffectProc* boxFx = EffectProc::GetProc(box);
    boxFx->AddEffect(std::make_unique<FxMove>(eng::Vec3(0, -3, 0), 1.0f));
    boxFx->AddEffect(Bob(eng::Vec3(0, -1, 0), 0.25f));
  }
  if (eng::Object* pref = m_prefShine.Get()) {
    // As a child of the model, the shine moves and grows with it.
    eng::Object* shine = GetScene()->Instantiate(pref, model);
    EffectProc* shineFx = EffectProc::GetProc(shine);
    shineFx->AddEffect(std::make_unique<FxScale>(0.0f, 0.2f, 0.4f, true));
    shineFx->AddEffect(
        std::make_unique<FxRotateXYZQ>(shine->GetTransform().Rotation(), eng::Quat(1, 0, 0, 0), false, 0.4f));
  }
}

void GiftBoxProc::onDelay2() {
  eng::LogWarning("GiftBoxProc", "onDelay_2");
  // Called before the test below, so the level finishes even when no gift was left.
  if (m_onFinish) m_onFinish();
  if (m_selectedSkinId < 0) return;
  if (Stats::IsInitialized()) Stats::Instance().skin(m_selectedSkinId);
  if (BonusLinks::shopUnlockItem) {
    BonusLinks::shopUnlockItem(m_selectedSkinId);
  } else if (Stats::IsInitialized()) {
    // Writes the same entry that IsItemLocked looks for, so HasGifts passes over this item next
    // time.
    Stats::Instance().SetParam(kUnlockedPrefix + std::to_string(m_selectedSkinId), 1);
  }
  if (Ball* ball = Ball::Instance()) ball->ChangeSkin();
}

}  // namespace qp

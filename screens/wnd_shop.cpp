/*
 * Builds one sheet of skin items at a time and keeps their look in step with the unlock state,
 * which lives in Stats and SkinUnlockSys rather than in the items. A skin number is sheet * 12 +
 * position, and the item loops depend on that mapping. Choosing a sheet refills the grid; tapping
 * an item either selects its skin or explains its goal. Video rewards and the random run finish in
 * delayed callbacks, so these check that the window still exists before using it.
 */
#include "screens/wnd_shop.h"

#include <algorithm>
#include <memory>

#include "ads/ads.h"
#include "ball/ball.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "ball/camera_proc.h"
#include "base/analytics.h"
#include "base/stats.h"
#include "base/ya_metrica.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "screens/coins_proc.h"
#include "screens/game_ui.h"
#include "screens/shop_item.h"
#include "screens/simple_loc_proc.h"
#include "screens/skin_icon.h"
#include "screens/skin_unlock_sys.h"
#include "widgets/handler.h"

namespace qp {
namespace {

using eng::Vec3;

constexpr const char* kUnlockedKey = "shop_item_unlocked_";
constexpr const char* kReportedKey = "an_item_unlocked_";
constexpr const char* kAvailableKey = "shop_available_items";
constexpr const char* kModelName = "Model";
constexpr eng::Color kTabOn{58 / 255.0f, 185 / 255.0f, 20 / 255.0f, 1};
constexpr eng::Color kTabOff{0.65f, 0.65f, 0.65f, 1};
// While any of these is locked, the random pick takes the first of them that is.
constexpr int kRandomOrder[] = {2, 14, 4, 5, 9, 12, 8, 11, 13};

eng::Object* ModelOf(eng::Object* item) { return item->FindChild(kModelName); }

void Queue(eng::Object* obj, std::unique_ptr<Effect> fx) { EffectProc::GetProc(obj)->AddEffect(std::move(fx)); }

}  // namespace

// --- unlock state ------------------------------------------------------------------------------

float wndShop::GetItemProgress(int g) {
  // The key's presence is enough; its value is not read. It also outranks the goals, so a skin won
  // by video counts as unlocked whatever its goal progress.
  if (Stats::Instance().HasParam(kUnlockedKey + std::to_string(g))) return 1;
  // Goals cover skins 0 to 11. A skin from 12 on stays at 0 until UnlockItem stores its key.
  if (g >= 0 && g < c_sheetSize) return SkinUnlockSys::Instance().GetItemProgress(g);
  return 0;
}

void wndShop::UnlockItem(int g) {
  Stats& stats = Stats::Instance();
  stats.SetParam(kUnlockedKey + std::to_string(g), 1);
  // Must follow the write above, so that the count includes this skin and the main menu's badge
  // does not announce a skin the player has just received. The count covers sheet 0, so unlocking
  // skin 17 does not add to it.
  stats.SetParam(kAvailableKey, CheckAvailableItems(0));
}

bool wndShop::HasLockedItems(int sheet) {
  std::vector<int> freeItems;
  return HasLockedItems(sheet, freeItems);
}

// Appends to freeItems without clearing it and judges by the whole vector, so pass an empty one;
// leftovers would make the answer true. The skin numbers come out in ascending order.
bool wndShop::HasLockedItems(int sheet, std::vector<int>& freeItems) {
  for (int g = sheet * c_sheetSize; g < (sheet + 1) * c_sheetSize; ++g)
    if (GetItemProgress(g) < 1) freeItems.push_back(g);
  return !freeItems.empty();
}

int wndShop::CheckAvailableItems(int sheet) {
  Stats& stats = Stats::Instance();
  int count = 0;
  for (int g = sheet * c_sheetSize; g < (sheet + 1) * c_sheetSize; ++g) {
    if (GetItemProgress(g) < 1) continue;
    ++count;
    const std::string reported = kReportedKey + std::to_string(g);
    // The flag stops the event from repeating on later counts. The skin has already been counted
    // above, so skipping here does not change the result.
    if (stats.HasParam(reported)) continue;
    stats.SetParam(reported, 1);
    YaMetrica::SendEvent("skin_unlock", "skin", g, "reason", "achive");
  }
  return count;
}

// Returns an index into items, not a skin number. For {4, 7, 9} the fixed order misses 2 and 14,
// then finds 4 and returns 0; for {7, 9} it finds 9 and returns 1. Items must not be empty, which
// RandomProc ensures by returning early.
int wndShop::GetRandomItem(const std::vector<int>& items) {
  for (int skin : kRandomOrder) {
    const auto it = std::find(items.begin(), items.end(), skin);
    if (it != items.end()) return int(it - items.begin());
  }
  return eng::Random::Range(0, int(items.size()));
}

// --- sheets ------------------------------------------------------------------------------------

void wndShop::Awake() { onClickSheet(Stats::Instance().skin() / c_sheetSize); }

void wndShop::onClickSheet(int indx) {
  FillSkins(indx);
  if (indx != 0) ClearMessage();
  RandomButtonUpdate(indx);
}

void wndShop::onClickLeft(bool left) {
  // At either end the clamp keeps the sheet number, and the same sheet is simply filled again.
  m_currSheet = std::clamp(m_currSheet + (left ? -1 : 1), 0, kLastSheet);
  FillSkins(m_currSheet);
}

// Callers turn index j into skin sheet * 12 + j, so the list must have no gaps: an active child
// without a ShopItem would be left out and shift the number of every item after it.
std::vector<ShopItem*> wndShop::Items() const {
  std::vector<ShopItem*> items;
  if (!m_grSkins) return items;
  for (eng::Object* child : m_grSkins->Children())
    if (child->ActiveSelf())  // cleared items wait inactive for the end of the frame
      if (auto* item = child->GetComponent<ShopItem>()) items.push_back(item);
  return items;
}

void wndShop::FillSkins(int sheet) {
  m_currSheet = sheet;
  TabsOnOff(sheet);
  if (!m_grSkins || !m_prefBtnSkin) return;
  ClearGroup(m_grSkins.Get());
  BallSkinMan* skins = BallSkinMan::Instance();
  const int selected = Stats::Instance().skin();
  for (int i = 0; i < c_sheetSize; ++i) {
    const int g = sheet * c_sheetSize + i;
    eng::Object* model = skins ? skins->GetSkinInd(g) : nullptr;
    // The first missing model ends the sheet, so a partly filled last sheet shows fewer than 12
    // items.
    if (!model) break;

    eng::Object* item = GetScene()->Instantiate(m_prefBtnSkin.Get(), m_grSkins.Get());
    item->SetName("Skin_" + std::to_string(i));
    item->SetActive(true);
    item->GetTransform().SetLocalScale(Vec3(0.75f));
    // Keeps a column count of 0 from dividing by zero below. With 3 columns, position 7 lands in
    // column 1, row 2, which the default step puts at (300, -600) from the first cell.
    const int cols = std::max(1, m_gridColumns);
    const eng::Vec2 cell = m_firstCell + eng::Vec2(float(i % cols), float(i / cols)) * m_cellStep;
    item->GetTransform().SetLocalPosition(Vec3(cell, 0));

    eng::Object* copy = GetScene()->Instantiate(model, item);
    copy->SetName(kModelName);
    copy->SetActive(true);
    copy->GetTransform().SetLocalScale(Vec3(m_objScale));
    // The result is not needed here: ChangeSelectUpdate later looks for an EffectProc on this copy
    // with GetComponent and skips the selection animation if there is none.
    EffectProc::GetProc(copy);
    if (auto* look = copy->GetComponent<BallSkin>()) {
      if (i <= 3) look->SetColor(eng::Color(0.5f, 0.5f, 0.5f, 1));
      look->SetTrailOn(false);
    }
    // The first four skins of the second sheet are drawn smaller, shifted and tilted. The 0.9
    // multiplies the scale set above, so this has to come after it.
    if (g >= 12 && g <= 15) {
      eng::Transform& tr = copy->GetTransform();
      tr.SetLocalScale(tr.LocalScale() * 0.9f);
      tr.SetLocalPosition(Vec3(-20, -30, -30));
      tr.SetLocalEulerAngles(Vec3(0, 0, -36));
    }

    auto* shopItem = item->GetComponent<ShopItem>();
    const float p = GetItemProgress(g);
    if (shopItem) {
      shopItem->SetProgress(p);
      // A locked item is left showing its progress, even if its number is the stored skin.
      if (p >= 1) shopItem->SetSelected(g == selected);
    }
    if (auto* button = item->GetComponent<eng::UIButton>())
      widgets::Bind(button, QP_HANDLER(wndShop::onClickItem, eng::Ref<wndShop>(this), g));
    if (auto* icon = item->GetComponent<SkinIcon>()) {
      icon->m_model = copy;
      icon->m_baseScale = m_objScale;
      icon->m_skin = g;
      icon->Refresh();
    }
  }
}

void wndShop::TabsOnOff(int sheet) {
  if (!m_sheetButtons) return;
  const auto& tabs = m_sheetButtons->Children();
  for (size_t j = 0; j < tabs.size(); ++j) {
    auto* button = tabs[j]->GetComponent<eng::UIButton>();
    if (!button) continue;
    EffectProc* fx = EffectProc::GetProc(tabs[j]);
    if (int(j) == sheet) {
      fx->AddEffect(std::make_unique<FxScale>(0.3f, 0.48f, 0.13f));
      fx->AddEffect(std::make_unique<FxScale>(0.48f, 0.36f, 0.18f));
      fx->AddEffect(std::make_unique<FxScale>(0.36f, 0.4f, 0.09f));
      button->SetNormalColor(kTabOn);
    } else {
      const eng::Color c = button->NormalColor();
      // The off colour is a pure grey with equal red and green, while the on colour has unequal
      // ones, so this picks out the tab that was on until now. Only that one shrinks; tabs already
      // off keep still. The colour must therefore be read before it is overwritten below.
      if (c.r != c.g) {
        fx->AddEffect(std::make_unique<FxScale>(0.4f, 0.27f, 0.2f));
        fx->AddEffect(std::make_unique<FxScale>(0.27f, 0.3f, 0.3f));
      }
      button->SetNormalColor(kTabOff);
    }
  }
}

// --- selection ---------------------------------------------------------------------------------

void wndShop::ChangeSelectUpdate(int ind, bool forceSel) {
  const std::vector<ShopItem*> items = Items();
  for (size_t j = 0; j < items.size(); ++j) {
    const int g = m_currSheet * c_sheetSize + int(j);
    ShopItem* item = items[j];
    // The random run uses forceSel to highlight skins that are still locked. On the next step the
    // same item fails this test and the progress call below puts its locked look back.
    if (g == ind && forceSel) {
      item->SetSelected(true);
      continue;
    }
    const float p = GetItemProgress(g);
    if (p < 1) {
      item->SetProgress(p);
      continue;
    }
    item->SetSelected(g == ind);
    if (g != ind) continue;
    eng::Object* model = ModelOf(item->GetObject());
    EffectProc* fx = model ? model->GetComponent<EffectProc>() : nullptr;
    // Starting again during an animation would read a half-grown scale as s and leave the model at
    // the wrong size for good.
    if (!fx || fx->HasEffects()) continue;
    const float s = model->GetTransform().LocalScale().x;
    fx->AddEffect(std::make_unique<FxScale>(s, 1.2f * s, 0.12f));
    fx->AddEffect(std::make_unique<FxScale>(1.2f * s, s, 0.21f));
    fx->AddEffect(std::make_unique<FxRotateY>(0.0f, 360.0f, 0.5f, true));
  }
}

void wndShop::onClickItem(int g) {
  if (GetItemProgress(g) < 1) {
    WriteMessage(SkinUnlockSys::Instance().GetItemProgressTxt(g), 3);
    MarkTapped(g);
    return;
  }
  // Removes the frame left by an earlier tap on a locked item, since the message it belonged to is
  // about to be emptied.
  MarkTapped(-1);
  ChangeSelectUpdate(g, false);
  Stats& stats = Stats::Instance();
  // Stored before ChangeSkin, which is not told the skin number.
  stats.skin(g);
  if (Ball* ball = Ball::Instance()) ball->ChangeSkin();
  WriteMessage("", 3);
  Analytics::SendEvent("SELECT_SHOP_ITEM", "item", g, "level", stats.level(), "day", stats.DaysFromStart());
}

// --- random pick and coins ---------------------------------------------------------------------

void wndShop::RandomButtonUpdate(int sheet) {
  const bool locked = HasLockedItems(sheet);
  if (m_btnRandom) m_btnRandom->SetActive(sheet == 0 && locked);
  if (m_btnMoreCoins) m_btnMoreCoins->SetActive(false);
}

void wndShop::ShowVideo(void (wndShop::*reward)(int value)) {
  // The reward arrives after the video, when the window may be gone, hence the captured reference
  // and the check before the member call.
  eng::Ref<wndShop> self(this);
  if (!ADs::ShowRewardedVideo([self, reward](int value) {
        if (self) (self.Get()->*reward)(value);
      }))
    WriteMessage("PLEASE WAIT!", 3);
}

void wndShop::onClickRandom() { ShowVideo(&wndShop::randomReward); }

void wndShop::randomReward(int value) {
  Stats& stats = Stats::Instance();
  YaMetrica::SendEvent("video_ads_watch", "ad_type", "rewarded", "placement", "skin_random");
  Analytics::SendEvent("REWARDED_OK", "day", stats.DaysFromStart(), "placement", "skin_random");
  RandomProc();
  if (m_currSheet == 1) stats.SetParam("urand_sheet2", 1);
}

void wndShop::RandomProc() {
  std::vector<int> list;
  if (!HasLockedItems(m_currSheet, list) || m_currSheet == kLastSheet) return;
  const int n = int(list.size());
  const int pos = GetRandomItem(list);
  // A longer run of highlights before the pick when few skins are left.
  const int last = (n < 5 ? n : 0) + pos;
  // Appends positions 0 to last, wrapping at the original n, so the run always ends on the pick.
  // With n = 3 and pos = 1, last is 4 and positions 0, 1, 2, 0, 1 are added, giving 8 steps. With
  // n = 6 and pos = 2, last is 2 and the run has 9.
  for (int k = 0; k <= last; ++k) list.push_back(list[size_t(k % n)]);
  const int steps = int(list.size());
  eng::Ref<wndShop> self(this);
  for (int j = 0; j < steps; ++j) {
    const int skin = list[size_t(j)];
    // The steps are evenly spaced, and the second term adds just under half a second to the whole
    // run: with 8 steps they are 0.1625 s apart and the last comes at about 1.14 s.
    const float at = 0.1f * float(j) + 0.5f * float(j) / float(steps);
    if (j < steps - 1) {
      TimerCall::RunLater(
          [self, skin] {
            if (!self) return;
            self->ChangeSelectUpdate(skin, true);
            Vibro::Light();
            SoundsMan::Play("random");
          },
          at);
    } else {
      TimerCall::RunLater(
          [self, skin] {
            if (!self) return;
            // The unlock has to come first, because onClickItem would otherwise find the skin
            // locked and show its goal instead of selecting it.
            UnlockItem(skin);
            self->onClickItem(skin);
            Vibro::Medium();
            SoundsMan::Play("random");
            self->RandomButtonUpdate(self->m_currSheet);
          },
          at);
    }
  }
  // Appending left the first n entries in place, so pos still points at the pick. The events go
  // out now, before the delayed steps have run.
  const int chosen = list[size_t(pos)];
  Stats& stats = Stats::Instance();
  Analytics::SendEvent("RANDOM_SKIN", "day", stats.DaysFromStart(), "skin", chosen);
  YaMetrica::SendEvent("skin_unlock", "skin", chosen, "reason", "random");
}

void wndShop::onClickMoreCoins() { ShowVideo(&wndShop::coinsReward); }

void wndShop::coinsReward(int value) {
  Analytics::SendEvent("REWARDED_OK", "day", Stats::Instance().DaysFromStart(), "placement", "shop_coins");
  if (m_coinsProc && m_btnMoreCoins)
    m_coinsProc->StartCoinsFX(300, m_btnMoreCoins->GetTransform().Position(), 0, false);
  Vibro::Light();
}

// --- message line ------------------------------------------------------------------------------

void wndShop::WriteMessage(const std::string& text, float clearAfter) {
  if (!m_txtMessage) return;
  m_txtMessage->SetText(text.empty() ? std::string() : SimpleLocProc::Localize(text));
  // Drops the clear left by an earlier message. Without this, a text written 2 s after another 3 s
  // message would vanish after 1 s.
  CancelInvoke("ClearMessage");
  Invoke("ClearMessage", clearAfter, [this] { ClearMessage(); });
  EffectProc* fx = EffectProc::GetProc(m_txtMessage->GetObject());
  // The new text is already in place; only a second bounce on top of a running one is avoided.
  if (fx->HasEffects()) return;
  fx->AddEffect(std::make_unique<FxScale>(1.0f, 1.25f, 0.1f));
  fx->AddEffect(std::make_unique<FxScale>(1.25f, 0.9f, 0.13f));
  fx->AddEffect(std::make_unique<FxScale>(0.9f, 1.0f, 0.1f));
}

void wndShop::ClearMessage() {
  if (m_txtMessage) m_txtMessage->SetText("");
  MarkTapped(-1);
}

void wndShop::MarkTapped(int g) {
  const std::vector<ShopItem*> items = Items();
  // Sets every item on the sheet, so framing one removes the frame from the rest. No skin number
  // is negative, so -1 clears them all.
  for (size_t j = 0; j < items.size(); ++j) items[j]->SetTapped(c_sheetSize * m_currSheet + int(j) == g);
}

void wndShop::ClearGroup(eng::Object* group) {
  // Destruction waits for the end of the frame; the old items leave the grid at once so a
  // refill in the same frame counts only the new ones.
  const std::vector<eng::Object*> children = group->Children();
  for (eng::Object* child : children) {
    child->SetActive(false);
    GetScene()->Destroy(child);
  }
}

// --- opening and closing -----------------------------------------------------------------------

void wndShop::ShowAnim(bool show) {
  if (!m_coreWnd) return;
  if (show) {
    // Puts the panel below its resting place first, so that each opening slides up from the same
    // point.
    m_coreWnd->GetTransform().SetLocalPosition(Vec3(0, -900, 0));
    Queue(m_coreWnd.Get(), std::make_unique<FxMoveTo>(Vec3(0), true, 0.14f));
  } else {
    Queue(m_coreWnd.Get(), std::make_unique<FxMoveTo>(Vec3(0, -900, 0), true, 0.2f));
  }
}

void wndShop::onShowWnd() {
  Stats& stats = Stats::Instance();
  ChangeSelectUpdate(stats.skin(), false);
  WriteMessage("", 3);
  SoundsMan::MuteSFX(true);
  Vibro::Mute(true);
  // Comes after the empty message above, which would otherwise wipe this hint.
  if (m_currSheet == 0 && HasLockedItems(0)) WriteMessage("PLAY MORE TO UNLOCK ALL", 3);
  // Records the present count as seen, which keeps the main menu's badge off until another skin of
  // sheet 0 is unlocked.
  stats.SetParam(kAvailableKey, CheckAvailableItems(0));
  ShowAnim(true);
}

void wndShop::onHideWnd() {
  Stats& stats = Stats::Instance();
  // Opening muted both outputs regardless of the settings, so closing goes back to the stored
  // choices; plain unmuting would override a player who had switched them off.
  SoundsMan::MuteSFX(stats.muteSFX());
  Vibro::Mute(stats.muteVibro());
  if (m_camProc) m_camProc->SetOffset(0, 0, 0, 0.5f);
  if (m_gameUI) m_gameUI->HideTop(false);
}

}  // namespace qp

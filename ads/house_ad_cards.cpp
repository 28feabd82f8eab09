#include "ads/house_ad_cards.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "base/hex_color.h"

namespace qp {
namespace {

using eng::Color;
using eng::Object;
using eng::RectTransform;
using eng::Vec2;

// The look of the game's first colour theme, so the promo reads as the game itself.
struct Palette {
  Color sky = HexToColor("#FFD3A5");
  Color sunset = HexToColor("#FD6585");
  Color wall = HexToColor("#2E1A47");
  Color ball = HexToColor("#6A3093");
  Color rings[3] = {HexToColor("#FFF1C1"), HexToColor("#FFC48C"), HexToColor("#FF8C94")};
  Color backdrop{0.05f, 0.02f, 0.1f, 0.93f};
  Color white = Color::White();
};

const Palette& Colors() {
  static const Palette p;
  return p;
}

RectTransform* Rect(Object* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object* o = parent->GetScene()->CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(Vec2(0.5f));
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return rt;
}

RectTransform* Stretched(Object* parent, const std::string& name) {
  Object* o = parent->GetScene()->CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->Stretch();
  return rt;
}

eng::UIImage* Image(RectTransform* rt, Color c, float radius = 0, bool blocks = false) {
  auto* img = rt->GetObject()->AddComponent<eng::UIImage>();
  img->SetColor(c);
  img->SetCornerRadius(radius);
  img->SetRaycastTarget(blocks);
  return img;
}

eng::UIText* Text(RectTransform* rt, const std::string& text, float size, Color c, bool bold = false) {
  auto* t = rt->GetObject()->AddComponent<eng::UIText>(text, size);
  t->SetColor(c);
  t->SetBold(bold);
  t->SetAlignment(eng::TextAlign::Center);
  t->SetAutoSize(true, std::min(size, eng::kLegibleTextFloor), size);
  return t;
}

// A little tower: a pole, rings whose dark wall piece turns a step per ring, a ball on top.
void Tower(Object* parent, Vec2 centre, float width, int rings) {
  const Palette& p = Colors();
  const float ringH = width * 0.11f, gap = ringH * 0.55f;
  const float height = rings * (ringH + gap);
  Image(Rect(parent, "Pole", Vec2(0.5f), centre + Vec2(0, -ringH), {width * 0.12f, height + ringH}), p.wall, width * 0.03f);
  for (int i = 0; i < rings; ++i) {
    const float y = centre.y + height * 0.5f - i * (ringH + gap) - ringH;
    Image(Rect(parent, "Ring", Vec2(0.5f), {centre.x, y}, {width, ringH}), p.rings[i % 3], ringH * 0.5f);
    // The wall piece walks round the ring: its place along the front follows a sine.
    const float along = std::sin(float(i) * 0.9f) * width * 0.36f;
    Image(Rect(parent, "Wall", Vec2(0.5f), {centre.x + along, y}, {width * 0.2f, ringH}), p.wall, ringH * 0.3f);
  }
  const float ball = width * 0.2f;
  Image(Rect(parent, "Ball", Vec2(0.5f), {centre.x - width * 0.12f, centre.y + height * 0.5f + ball * 0.3f}, {ball, ball}),
        p.ball, ball * 0.5f);
}

void AdTag(Object* parent, Vec2 anchor, Vec2 pos, float scale) {
  // Small cards shrink the tag, but its label stays legible.
  scale = std::max(scale, eng::kLegibleTextFloor / 34);
  RectTransform* tag = Rect(parent, "AdTag", anchor, pos, Vec2(96, 52) * scale);
  Image(tag, Color(0, 0, 0, 0.45f), 12 * scale);
  Text(Stretched(tag->GetObject(), "Label"), "AD", 34 * scale, Colors().white, true);
}

}  // namespace

void HouseAdCards::Build(Object* owner, std::function<void()> onClose, std::function<void()> onCloseDebugger) {
  const Palette& p = Colors();
  Object* root = owner->GetScene()->CreateObject("HouseAdsCanvas", owner);
  m_canvas = root->AddComponent<eng::Canvas>();
  m_canvas->SetSortOrder(kSortOrder);

  // Banner strip; its height follows the device (ShowBanner).
  Object* banner = root->GetScene()->CreateObject("Banner", root);
  auto* brt = banner->AddComponent<RectTransform>();
  brt->SetAnchors({0, 0}, {1, 0});
  brt->SetPivot({0.5f, 0});
  brt->SetSizeDelta({0, kBannerDesignHeight});
  m_banner = banner;
  m_bannerBackground = Image(brt, Color(0, 0, 0, 0));
  RectTransform* strip = Stretched(banner, "Strip");
  strip->Stretch(12, 8, 12, 8);
  Image(strip, p.wall, 18, true);
  Object* s = strip->GetObject();
  Image(Rect(s, "Ball", {0, 0.5f}, {70, 0}, {80, 80}), p.ball, 40);
  RectTransform* stripText = Stretched(s, "Text");
  stripText->Stretch(140, 12, 140, 12);
  Text(stripText, "QUARRY POP  -  smash the spiral tower!", 64, p.sky, true);
  AdTag(s, {1, 0.5f}, {-70, 0}, 0.8f);
  banner->SetActive(false);

  // Medium rectangle at the centre.
  RectTransform* mrec = Rect(root, "MRec", Vec2(0.5f), {0, 0}, kMRecDesignSize);
  m_mrec = mrec->GetObject();
  Image(mrec, p.wall, 36, true);
  Object* m = m_mrec.Get();
  // The sky reaches below the little tower so that the whole tower stands on it.
  Image(Rect(m, "Sky", {0.5f, 1}, {0, -218}, {740, 400}), p.sky, 28);
  Text(Rect(m, "Title", {0.5f, 1}, {0, -90}, {700, 110}), "QUARRY POP", 84, p.wall, true);
  Tower(m, {0, 40}, 220, 4);
  Text(Rect(m, "Text", {0.5f, 0}, {0, 70}, {700, 90}), "Play free now", 52, p.sky, true);
  AdTag(m, {0, 1}, {70, -40}, 0.7f);
  m_mrec->SetActive(false);

  // Full-screen card, built after the banner and medium rectangle so that it is drawn over them
  // as a real full-screen ad is; its backdrop takes every press, so play stops while it is up.
  RectTransform* full = Stretched(root, "FullScreen");
  m_fullScreen = full->GetObject();
  Image(full, p.backdrop, 0, true);
  RectTransform* card = Rect(m_fullScreen.Get(), "Card", Vec2(0.5f), {0, 0}, {920, 1500});
  Image(card, p.sunset, 56);
  Object* c = card->GetObject();
  Image(Rect(c, "Sky", {0.5f, 1}, {0, -430}, {920, 860}), p.sky, 56);
  Text(Rect(c, "Title", {0.5f, 1}, {0, -210}, {640, 130}), "QUARRY POP", 110, p.wall, true);
  Tower(c, {0, 170}, 420, 6);
  m_subtitle = Text(Rect(c, "Subtitle", {0.5f, 0}, {0, 330}, {820, 170}), "", 58, p.white, true);
  m_subtitle->SetWrap(true);
  Text(Rect(c, "Note", {0.5f, 0}, {0, 190}, {820, 80}), "Free to play - hold to smash, release before the walls", 36,
       Color(1, 1, 1, 0.85f));
  m_adTag = Rect(c, "Tag", {0, 1}, {0, 0}, {0, 0})->GetObject();
  AdTag(m_adTag.Get(), {0, 1}, {110, -60}, 1);

  RectTransform* bar = Rect(c, "RewardBar", {0.5f, 0}, {0, 90}, {760, 36});
  m_rewardBar = bar->GetObject();
  Image(bar, Color(1, 1, 1, 0.3f), 18);
  m_rewardFill = Image(Stretched(m_rewardBar.Get(), "Fill"), p.white, 0);
  m_rewardFill->SetFillMethod(eng::UIFillMethod::Horizontal);

  RectTransform* countdown = Rect(c, "Countdown", {1, 1}, {-90, -90}, {120, 120});
  m_countdown = countdown->GetObject();
  Image(countdown, Color(0, 0, 0, 0.45f), 60);
  Image(Rect(m_countdown.Get(), "Ring", Vec2(0.5f), {0, 0}, {112, 112}), p.white, 56);
  Image(Rect(m_countdown.Get(), "Hole", Vec2(0.5f), {0, 0}, {96, 96}), p.wall, 48);
  m_countdownText = Text(Stretched(m_countdown.Get(), "Seconds"), "", 56, p.white, true);

  RectTransform* close = Rect(c, "Close", {1, 1}, {-90, -90}, {120, 120});
  Image(close, Color(0, 0, 0, 0.55f), 60, true);
  Text(Stretched(close->GetObject(), "X"), "X", 64, p.white, true);
  m_close = close->GetObject()->AddComponent<eng::UIButton>(std::move(onClose), "HouseAds.onClickClose");
  m_fullScreen->SetActive(false);

  // Debugging screen: one line per format.
  RectTransform* dbg = Stretched(root, "Debugger");
  m_debugger = dbg->GetObject();
  Image(dbg, Color(0.08f, 0.08f, 0.1f, 0.96f), 0, true);
  Text(Rect(m_debugger.Get(), "Title", {0.5f, 1}, {0, -120}, {1000, 100}), "House ads - debugger", 64, p.sky, true);
  m_debuggerText = Text(Rect(m_debugger.Get(), "Lines", Vec2(0.5f), {0, 0}, {980, 1200}), "", 44, p.white);
  m_debuggerText->SetAlignment(eng::TextAlign::Left, eng::TextVAlign::Top);
  m_debuggerText->SetWrap(true);
  RectTransform* dclose = Rect(m_debugger.Get(), "Close", {0.5f, 0}, {0, 160}, {420, 130});
  Image(dclose, p.sunset, 40, true);
  Text(Stretched(dclose->GetObject(), "Label"), "CLOSE", 56, p.white, true);
  dclose->GetObject()->AddComponent<eng::UIButton>(std::move(onCloseDebugger), "HouseAds.onClickCloseDebugger");
  m_debugger->SetActive(false);
}

float HouseAdCards::PixelsToUnits(float px) const {
  const float scale = m_canvas ? m_canvas->Scale() : 1.0f;
  return px / std::max(scale, 1e-3f);
}

void HouseAdCards::ShowFullScreen(AdFormat format) {
  if (!m_fullScreen) return;
  m_format = format;
  const bool rewarded = format == AdFormat::Rewarded;
  m_rewardBar->SetActive(rewarded);
  m_adTag->SetActive(!rewarded);
  m_subtitle->SetText(rewarded ? "Watch to the end to earn your reward" : "Smash down the spiral tower!");
  m_fullScreen->SetActive(true);
}

void HouseAdCards::UpdateFullScreen(float secondsLeft, float progress, bool closable, bool rewardEarned) {
  if (!m_fullScreen || !m_fullScreen->ActiveSelf()) return;
  const bool rewarded = m_format == AdFormat::Rewarded;
  const bool counting = secondsLeft > 0;
  m_countdown->SetActive(counting && !(rewarded && rewardEarned));
  m_countdownText->SetText(std::to_string(int(std::ceil(secondsLeft))));
  // The rewarded card keeps its close button in the other corner while the video runs.
  auto* closeRt = m_close->GetObject()->GetComponent<RectTransform>();
  closeRt->SetAnchors({rewarded && counting ? 0.0f : 1.0f, 1}, {rewarded && counting ? 0.0f : 1.0f, 1});
  closeRt->SetAnchoredPosition({rewarded && counting ? 90.0f : -90.0f, -90});
  m_close->GetObject()->SetActive(closable);
  if (rewarded) {
    m_rewardFill->SetFillAmount(eng::Clamp01(progress));
    if (rewardEarned) m_subtitle->SetText("Reward earned! Close to collect it");
  }
}

void HouseAdCards::HideFullScreen() {
  if (m_fullScreen) m_fullScreen->SetActive(false);
}

void HouseAdCards::ShowBanner(bool top, float heightPx, Color background) {
  if (!m_banner) return;
  auto* rt = m_banner->GetComponent<RectTransform>();
  const float y = top ? 1.0f : 0.0f;
  rt->SetAnchors({0, y}, {1, y});
  rt->SetPivot({0.5f, y});
  rt->SetAnchoredPosition({0, 0});
  // The strip is laid out at its design height and scaled to the device's pixels; it is
  // widened by the inverse so that it still spans the screen.
  const float scale = std::max(PixelsToUnits(heightPx) / kBannerDesignHeight, 1e-3f);
  const float width = m_canvas->Size().x;
  rt->SetSizeDelta({width / scale - width, kBannerDesignHeight});
  m_banner->GetTransform().SetLocalScale({scale, scale, 1});
  m_bannerBackground->SetColor(background);
  m_banner->SetActive(true);
}

void HouseAdCards::HideBanner() {
  if (m_banner) m_banner->SetActive(false);
}

void HouseAdCards::ShowMRec(Vec2 sizePx) {
  if (!m_mrec) return;
  m_mrec->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
  const float scale = PixelsToUnits(sizePx.x) / kMRecDesignSize.x;
  m_mrec->GetTransform().SetLocalScale({scale, scale, 1});
  m_mrec->SetActive(true);
}

void HouseAdCards::HideMRec() {
  if (m_mrec) m_mrec->SetActive(false);
}

void HouseAdCards::ShowDebugger(const std::string& text) {
  if (!m_debugger) return;
  m_debuggerText->SetText(text);
  m_debugger->SetActive(true);
}

void HouseAdCards::HideDebugger() {
  if (m_debugger) m_debugger->SetActive(false);
}

bool HouseAdCards::FullScreenShown() const { return m_fullScreen && m_fullScreen->ActiveSelf(); }
bool HouseAdCards::BannerShown() const { return m_banner && m_banner->ActiveSelf(); }
bool HouseAdCards::MRecShown() const { return m_mrec && m_mrec->ActiveSelf(); }
Vec2 HouseAdCards::ScreenSize() const { return m_canvas ? m_canvas->ScreenSize() : Vec2(0); }

}  // namespace qp

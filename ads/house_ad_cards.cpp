#include "ads/house_ad_cards.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"
#include "widgets/handler.h"
#include "widgets/widgets.h"

namespace qp {
namespace {

using eng::Color;
using eng::Object;
using eng::RectTransform;
using eng::Vec2;
using namespace widgets;

// The cards' texts: centred, broken into lines where they need it, shrunk to their box down to
// the legible floor.
LabelStyle CardText(float size, Color color, bool bold = false) {
  LabelStyle s = Body(size, color);
  s.bold = bold;
  s.wrap = true;
  return s;
}

// A little tower: a pole, rings whose dark wall piece turns a step per ring, a ball on top.
void Tower(Object* parent, Vec2 centre, float width, int rings) {
  const float ringH = width * 0.11f, gap = ringH * 0.55f;
  const float height = rings * (ringH + gap);
  Decor(parent, "Pole", Place::Center(centre + Vec2(0, -ringH), {width * 0.12f, height + ringH}), palette::kPromoWall,
        width * 0.03f);
  for (int i = 0; i < rings; ++i) {
    const float y = centre.y + height * 0.5f - i * (ringH + gap) - ringH;
    Decor(parent, "Ring", Place::Center({centre.x, y}, {width, ringH}), palette::kPromoRings[i % 3], ringH * 0.5f);
    // The wall piece walks round the ring: its place along the front follows a sine.
    const float along = std::sin(float(i) * 0.9f) * width * 0.36f;
    Decor(parent, "Wall", Place::Center({centre.x + along, y}, {width * 0.2f, ringH}), palette::kPromoWall,
          ringH * 0.3f);
  }
  const float ball = width * 0.2f;
  Decor(parent, "Ball", Place::Center({centre.x - width * 0.12f, centre.y + height * 0.5f + ball * 0.3f}, {ball, ball}),
        palette::kPromoBall, ball * 0.5f);
}

eng::UIText* AdTag(Object* parent, Vec2 anchor, Vec2 pos, float scale) {
  // Small cards shrink the tag, but its label stays legible.
  scale = std::max(scale, eng::kLegibleTextFloor / 34);
  // Wide enough for the longest word the languages label an ad with (nine letters).
  Object* tag = Decor(parent, "AdTag", Place::At(anchor, pos, Vec2(230, 52) * scale), Color(0, 0, 0, 0.45f), 12 * scale)
                    ->GetObject();
  return Label(tag, "Label", Place::Fill(), "AD", CardText(34 * scale, Color::White(), true));
}

}  // namespace

void HouseAdCards::Build(Object* owner, std::function<void()> onClose, std::function<void()> onCloseDebugger) {
  Object* root = owner->GetScene()->CreateObject("HouseAdsCanvas", owner);
  m_canvas = root->AddComponent<eng::Canvas>();
  m_canvas->SetSortOrder(kSortOrder);
  BuildBanner(root);
  BuildMRec(root);
  // The full-screen card is built after the banner and medium rectangle so that it is drawn over
  // them as a real full-screen ad is.
  BuildFullScreen(root, std::move(onClose));
  BuildDebugger(root, std::move(onCloseDebugger));
}

void HouseAdCards::BuildBanner(Object* root) {
  // The strip's height follows the device (ShowBanner).
  m_bannerBackground =
      Decor(root, "Banner", {{0, 0}, {1, 0}, {0, 0}, {0, kBannerDesignHeight}, {0.5f, 0}}, Color(0, 0, 0, 0));
  m_banner = m_bannerBackground->GetObject();
  // Above a home indicator; the screens keep clear of it (ShowBanner).
  RectOf(m_banner.Get())->SetFrame(eng::AnchorFrame::SafeArea);
  Object* strip = Panel(m_banner.Get(), "Strip", Place::Fill({12, 8}), palette::kPromoWall, 18)->GetObject();
  Decor(strip, "Ball", Place::At({0, 0.5f}, {70, 0}, {80, 80}), palette::kPromoBall, 40);
  // The translated line alone between the ball and the tag: on a small phone the strip is only
  // about 720 of its units wide, too narrow for the game's name beside a long translation.
  Keyed(Label(strip, "Text", {{0, 0}, {1, 1}, {(140 - 260) * 0.5f, 0}, {-140 - 260, -16}},
              "Smash down the spiral tower!", CardText(56, palette::kPromoSky, true)));
  Keyed(AdTag(strip, {1, 0.5f}, {-125, 0}, 0.8f));
  m_banner->SetActive(false);
}

void HouseAdCards::BuildMRec(Object* root) {
  m_mrec = Panel(root, "MRec", Place::Center({0, 0}, kMRecDesignSize), palette::kPromoWall, 36)->GetObject();
  // The screen's centre, or held sideways the middle of its right half, beside the game-over
  // screen that shows it.
  RectOf(m_mrec.Get())->SetFrame(eng::AnchorFrame::ContentRightWhenWide);
  Object* m = m_mrec.Get();
  // The sky reaches below the little tower so that the whole tower stands on it.
  Decor(m, "Sky", Place::At({0.5f, 1}, {0, -218}, {740, 400}), palette::kPromoSky, 28);
  Label(m, "Title", Place::At({0.5f, 1}, {0, -90}, {700, 110}), "QUARRY POP", CardText(84, palette::kPromoWall, true));
  Tower(m, {0, 40}, 220, 4);
  Keyed(Label(m, "Text", Place::At({0.5f, 0}, {0, 70}, {700, 90}), "Play free now",
              CardText(52, palette::kPromoSky, true)));
  Keyed(AdTag(m, {0, 1}, {110, -40}, 0.7f));
  m_mrec->SetActive(false);
}

void HouseAdCards::BuildFullScreen(Object* root, std::function<void()> onClose) {
  // Its backdrop takes every press, so play stops while it is up.
  m_fullScreen = Panel(root, "FullScreen", Place::Fill(), palette::kPromoBackdrop)->GetObject();
  Object* c =
      Decor(m_fullScreen.Get(), "Card", Place::Center({0, 0}, {920, 1500}), palette::kPromoSunset, 56)->GetObject();
  RectOf(c)->SetFrame(eng::AnchorFrame::Content);
  Decor(c, "Sky", Place::At({0.5f, 1}, {0, -430}, {920, 860}), palette::kPromoSky, 56);
  Label(c, "Title", Place::At({0.5f, 1}, {0, -210}, {640, 130}), "QUARRY POP",
        CardText(110, palette::kPromoWall, true));
  Tower(c, {0, 170}, 420, 6);
  // The sunset is light: its texts are in the wall's dark purple (5.4:1; white would be 2.8:1).
  m_subtitle =
      Label(c, "Subtitle", Place::At({0.5f, 0}, {0, 330}, {820, 170}), "", CardText(58, palette::kPromoWall, true));
  Keyed(Label(c, "Note", Place::At({0.5f, 0}, {0, 190}, {820, 80}),
              "Free to play - hold to smash, release before the walls", CardText(36, palette::kPromoWall)));
  m_adTag = Node(c, "Tag", Place::At({0, 1}, {0, 0}, {0, 0}));
  Keyed(AdTag(m_adTag.Get(), {0, 1}, {165, -60}, 1));

  m_rewardBar = Decor(c, "RewardBar", Place::At({0.5f, 0}, {0, 90}, {760, 36}), Color(1, 1, 1, 0.3f), 18)->GetObject();
  m_rewardFill = Decor(m_rewardBar.Get(), "Fill", Place::Fill(), Color::White());
  m_rewardFill->SetFillMethod(eng::UIFillMethod::Horizontal);

  m_countdown =
      Decor(c, "Countdown", Place::At({1, 1}, {-90, -90}, {120, 120}), Color(0, 0, 0, 0.45f), 60)->GetObject();
  Decor(m_countdown.Get(), "Ring", Place::Center({0, 0}, {112, 112}), Color::White(), 56);
  Decor(m_countdown.Get(), "Hole", Place::Center({0, 0}, {96, 96}), palette::kPromoWall, 48);
  m_countdownText = Label(m_countdown.Get(), "Seconds", Place::Fill(), "", CardText(56, Color::White(), true));

  Object* close = Panel(c, "Close", Place::At({1, 1}, {-90, -90}, {120, 120}), Color(0, 0, 0, 0.55f), 60)->GetObject();
  Label(close, "X", Place::Fill(), "X", CardText(64, Color::White(), true));
  // The harness presses these as HouseAds.…, the name the game gives the ad service's object, so
  // they are named here and not from HouseAdsService's members.
  m_close = AddButton(close, {"HouseAds.onClickClose", "", std::move(onClose)});
  m_fullScreen->SetActive(false);
}

void HouseAdCards::BuildDebugger(Object* root, std::function<void()> onCloseDebugger) {
  // One line per format.
  m_debugger = Panel(root, "Debugger", Place::Fill(), Color(0.08f, 0.08f, 0.1f, 0.96f))->GetObject();
  Object* page = Node(m_debugger.Get(), "Page", Place::Fill());
  RectOf(page)->SetFrame(eng::AnchorFrame::Content);
  Label(page, "Title", Place::At({0.5f, 1}, {0, -120}, {1000, 100}), "House ads - debugger",
        CardText(64, palette::kPromoSky, true));
  m_debuggerText = Label(page, "Lines", Place::Center({0, 0}, {980, 1200}), "", CardText(44, Color::White()));
  m_debuggerText->SetAlignment(eng::TextAlign::Left, eng::TextVAlign::Top);
  Object* close =
      Panel(page, "Close", Place::At({0.5f, 0}, {0, 160}, {420, 130}), palette::kPromoSunset, 40)->GetObject();
  Label(close, "Label", Place::Fill(), "CLOSE", CardText(56, Color::White(), true));
  AddButton(close, {"HouseAds.onClickCloseDebugger", "", std::move(onCloseDebugger)});
  m_debugger->SetActive(false);
}

void HouseAdCards::SetTranslator(Translator translate) {
  m_translate = std::move(translate);
  for (const KeyedText& k : m_keyed)
    if (eng::UIText* label = k.label.Get()) SetKeyedText(label, k.key);
}

eng::UIText* HouseAdCards::Keyed(eng::UIText* label) {
  m_keyed.push_back({label, label->Text()});
  SetKeyedText(label, label->Text());
  return label;
}

void HouseAdCards::SetKeyedText(eng::UIText* label, const std::string& key) {
  label->SetSourceKey(key);
  label->SetText(Localize(key));
}

std::string HouseAdCards::Localize(const std::string& key) const {
  if (!m_translate) return key;
  std::string text = m_translate(key);
  return text.empty() ? key : text;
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
  SetKeyedText(m_subtitle.Get(), rewarded ? "Watch to the end to earn your reward" : "Smash down the spiral tower!");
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
    static const std::string kEarned = "Reward earned! Close to collect it";
    if (rewardEarned && m_subtitle->SourceKey() != kEarned) SetKeyedText(m_subtitle.Get(), kEarned);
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
  // The screens' layout keeps kBannerDesignHeight units of each edge clear; a taller banner (a
  // phone held sideways) pushes their content in by the rest, which changes the scale: the
  // canvas is laid out again before the strip is sized by it.
  if (auto* ui = eng::UISystem::Instance()) {
    eng::EdgeInsets edges;
    (top ? edges.top : edges.bottom) = heightPx;
    ui->SetOverlayEdges(edges, kBannerDesignHeight);
  }
  LayOutCanvas();
  // The strip is laid out at its design height and scaled to the device's pixels; it is
  // widened by the inverse so that it still spans the safe area.
  const float scale = std::max(PixelsToUnits(heightPx) / kBannerDesignHeight, 1e-3f);
  const float width = m_canvas->SafeRect().Size().x;
  rt->SetSizeDelta({width / scale - width, kBannerDesignHeight});
  m_banner->GetTransform().SetLocalScale({scale, scale, 1});
  m_bannerBackground->SetColor(background);
  m_banner->SetActive(true);
}

void HouseAdCards::HideBanner() {
  if (m_banner) m_banner->SetActive(false);
  if (auto* ui = eng::UISystem::Instance()) ui->SetOverlayEdges({}, 0);
}

void HouseAdCards::LayOutCanvas() {
  if (auto* ui = eng::UISystem::Instance(); ui && m_canvas) m_canvas->UpdateLayout(ui->Frame());
}

void HouseAdCards::ShowMRec(Vec2 sizePx) {
  if (!m_mrec) return;
  LayOutCanvas();  // sized by the scale of this frame's screen, not the last one's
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
Vec2 HouseAdCards::CanvasFit() const {
  return m_canvas ? Vec2(m_canvas->Scale(), m_canvas->SafeRect().Size().x) : Vec2(0);
}

}  // namespace qp

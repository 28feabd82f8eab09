// Canvas scaling, rectangle layout, hit testing and the geometry widgets draw, all on the CPU.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"

namespace eng {
namespace {

class UiCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = scene.CreateObject("Canvas")->AddComponent<Canvas>();
    ui.SetScreenSize({1080, 1920});
    ui.SetPlayAreaHandler([this](const UIPointerEvent& e) { playArea.push_back(e.phase); });
  }
  // A child with a RectTransform: anchors, pivot, anchored position and size delta.
  RectTransform* Rect(const std::string& name, Object* parent, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
    Object* o = scene.CreateObject(name, parent ? parent : canvas->GetObject());
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(amin, amax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
  }
  UIButton* Button(const std::string& name, Object* parent, Vec2 pos, Vec2 size, int* clicks) {
    RectTransform* rt = Rect(name, parent, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), pos, size);
    rt->GetObject()->AddComponent<UIImage>();
    return rt->GetObject()->AddComponent<UIButton>([clicks] { ++*clicks; }, "Wnd." + name);
  }
  void Tap(Vec2 p) {
    ui.PointerDown(p.x, p.y);
    ui.PointerUp(p.x, p.y);
  }
  static float Area(const std::vector<OverlayVertex>& v) {
    float a = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      const Vec2 e1 = v[i + 1].pos - v[i].pos, e2 = v[i + 2].pos - v[i].pos;
      a += std::abs(e1.x * e2.y - e1.y * e2.x) * 0.5f;
    }
    return a;
  }
  static void ExpectRect(const UIRect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
    EXPECT_NEAR(r.max.x, max.x, 0.01f) << what;
    EXPECT_NEAR(r.max.y, max.y, 0.01f) << what;
  }

  Scene scene;
  UISystem ui{std::string(QP_CONTENT_DIR) + "/fonts.json"};
  Canvas* canvas = nullptr;
  std::vector<UIPointerPhase> playArea;
};

TEST_F(UiCanvas, AnchorsGiveTheSameLayoutOnEveryPhoneShape) {
  RectTransform* top = Rect("top", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200});
  RectTransform* centre = Rect("centre", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), {0, -300}, {400, 150});
  RectTransform* corner = Rect("corner", nullptr, {0, 0}, {0, 0}, {0, 0}, {40, 40}, {100, 100});
  RectTransform* inner = Rect("inner", top->GetObject(), {0, 0}, {1, 1}, Vec2(0.5f), {0, 0}, {0, 0});
  inner->Stretch(20, 10, 20, 10);

  struct Case {
    Vec2 screen;
    float scale;
    Vec2 canvasSize;
  };
  const Case cases[] = {
      {{1080, 1920}, 1.0f, {1080, 1920}},
      {{1080, 2340}, 1.0f, {1080, 2340}},
      {{1242, 2688}, 1.15f, {1080, 2688 / 1.15f}},
      {{1536, 2048}, 2048 / 1920.0f, {1536 / (2048 / 1920.0f), 1920}},  // a tablet: wider than the reference
  };
  for (const Case& c : cases) {
    const std::string at = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
    canvas->UpdateLayout(c.screen);
    EXPECT_NEAR(canvas->Scale(), c.scale, 1e-4f) << at;
    EXPECT_NEAR(canvas->Size().x, c.canvasSize.x, 0.01f) << at;
    EXPECT_NEAR(canvas->Size().y, c.canvasSize.y, 0.01f) << at;
    const Vec2 W = canvas->Size();
    ExpectRect(top->CanvasRect(), {0, W.y - 200}, {W.x, W.y}, "top " + at);
    ExpectRect(top->ScreenRect(), {0, 0}, {c.screen.x, 200 * c.scale}, "top on screen " + at);
    ExpectRect(centre->CanvasRect(), {W.x / 2 - 200, W.y / 2 - 375}, {W.x / 2 + 200, W.y / 2 - 225}, "centre " + at);
    ExpectRect(corner->CanvasRect(), {40, 40}, {140, 140}, "corner " + at);
    ExpectRect(corner->ScreenRect(), {40 * c.scale, c.screen.y - 140 * c.scale},
               {140 * c.scale, c.screen.y - 40 * c.scale}, "corner on screen " + at);
    ExpectRect(inner->CanvasRect(), {20, W.y - 190}, {W.x - 20, W.y - 10}, "inner " + at);
  }
}

// The safe area's insets and a banner: the whole reference rectangle fits the content frame,
// a Screen-framed shade still covers the screen, a Content-framed root keeps out of the
// insets, and a wide frame splits into halves. A banner no taller than what the layout keeps
// clear takes nothing; a taller one pushes the content in by the rest only.
TEST_F(UiCanvas, SafeAreaAndBannerFramesTheContentWhileShadesReachTheEdges) {
  RectTransform* root = Rect("root", nullptr, {0, 0}, {1, 1}, Vec2(0.5f), {0, 0}, {0, 0});
  root->SetFrame(AnchorFrame::Content);
  RectTransform* shade = Rect("shade", root->GetObject(), {0, 0}, {1, 1}, Vec2(0.5f), {0, 0}, {0, 0});
  shade->SetFrame(AnchorFrame::Screen);
  RectTransform* top = Rect("top", root->GetObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {100, 100});
  RectTransform* left = Rect("left", nullptr, {0, 0}, {1, 1}, Vec2(0.5f), {0, 0}, {0, 0});
  left->SetFrame(AnchorFrame::ContentLeftWhenWide);
  struct Case {
    const char* what;
    Vec2 screen;
    EdgeInsets safe, banner;
    float scale;     // screen pixels per canvas unit
    UIRect content;  // screen pixels, origin bottom-left
    bool wide;
  };
  constexpr float kSideways = (1020.0f - 131) / (1920 - 131);
  const Case cases[] = {
      {"no insets", {1080, 1920}, {}, {}, 1, {{0, 0}, {1080, 1920}}, false},
      {"a notch and a home indicator on a tall phone: the width still rules",
       {1080, 2400},
       {126, 0, 89, 0},
       {},
       1,
       {{0, 89}, {1080, 2400 - 126}},
       false},
      {"the insets leave less than the reference height: the layout shrinks",
       {1080, 1920},
       {120, 0, 72, 0},
       {},
       0.9f,
       {{0, 72}, {1080, 1800}},
       false},
      {"a banner within the kept-clear edge takes nothing",
       {1080, 1920},
       {},
       {0, 0, 131, 0},
       1,
       {{0, 0}, {1080, 1920}},
       false},
      // 1080 - 60 high: the scale s solves s * 1920 + (131 - 131 s) = 1020.
      {"sideways: a notch on the left, a taller banner than the kept edge",
       {2400, 1080},
       {0, 0, 60, 120},
       {0, 0, 131, 0},
       kSideways,
       {{120, 60 + 131 * (1 - kSideways)}, {2400, 1080}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenFrame f;
    f.pixels = c.screen;
    f.safeArea = c.safe;
    f.overlay = c.banner;
    f.keptClear = 131;
    canvas->UpdateLayout(f);
    const float s = canvas->Scale();
    EXPECT_NEAR(s, c.scale, 1e-4f);
    const UIRect content = canvas->ContentRect();
    ExpectRect({content.min * s, content.max * s}, c.content.min, c.content.max, "content");
    EXPECT_GE(content.Size().y + 0.01f, 1920) << "the reference height fits";
    EXPECT_EQ(canvas->IsWide(), c.wide);
    ExpectRect(shade->CanvasRect(), {0, 0}, canvas->Size(), "the shade covers the screen");
    ExpectRect(root->CanvasRect(), content.min, content.max, "the root is the content frame");
    ExpectRect(top->CanvasRect(), {content.Center().x - 50, content.max.y - 100},
               {content.Center().x + 50, content.max.y}, "a top-anchored child sits under the notch");
    const UIRect half = left->CanvasRect();
    EXPECT_NEAR(half.max.x, c.wide ? content.Center().x : content.max.x, 0.01f) << "the left frame";
  }
}

TEST_F(UiCanvas, ScaleModesAndLocalScaleAboutThePivot) {
  EXPECT_FLOAT_EQ(Canvas::ScaleFor({2160, 1920}, {1080, 1920}, CanvasScaleMode::ShrinkToFit, 0), 1);
  EXPECT_FLOAT_EQ(Canvas::ScaleFor({2160, 1920}, {1080, 1920}, CanvasScaleMode::Expand, 0), 2);
  EXPECT_FLOAT_EQ(Canvas::ScaleFor({2160, 1920}, {1080, 1920}, CanvasScaleMode::MatchWidthOrHeight, 0), 2);
  EXPECT_FLOAT_EQ(Canvas::ScaleFor({2160, 1920}, {1080, 1920}, CanvasScaleMode::MatchWidthOrHeight, 1), 1);
  EXPECT_NEAR(Canvas::ScaleFor({2160, 1920}, {1080, 1920}, CanvasScaleMode::MatchWidthOrHeight, 0.5f), std::sqrt(2.0f),
              1e-5f);

  // Scaling a bottom-left pivoted element keeps its bottom-left corner.
  RectTransform* r = Rect("r", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
  r->GetTransform().SetLocalScale(Vec3(1.5f));
  canvas->UpdateLayout({1080, 1920});
  ExpectRect(r->CanvasRect(), {100, 100}, {400, 250}, "scaled");
  // Moving to a canvas point moves the pivot there.
  r->SetCanvasPosition({500, 600});
  canvas->UpdateLayout({1080, 1920});
  EXPECT_NEAR(r->CanvasPosition().x, 500, 1e-3f);
  EXPECT_NEAR(r->CanvasPosition().y, 600, 1e-3f);
  EXPECT_NEAR(r->AnchoredPosition().x, 500, 1e-3f);
}

TEST_F(UiCanvas, APressOnAButtonClicksItAndNeverReachesThePlayArea) {
  int clicks = 0;
  Button("Continue", nullptr, {0, 0}, {400, 200}, &clicks);
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(playArea.empty());
  EXPECT_TRUE(ui.PointerOverUI(540, 960));

  Tap({540, 1500});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(playArea, (std::vector<UIPointerPhase>{UIPointerPhase::Down, UIPointerPhase::Up}));
  EXPECT_FALSE(ui.PointerOverUI(540, 1500));

  // Released off the button: no click, and the play area hears nothing of it.
  playArea.clear();
  ui.PointerDown(540, 960);
  ui.PointerUp(540, 1500);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(playArea.empty());

  // A hold that starts in the play area ends there, even when released over the button.
  ui.PointerDown(540, 1500);
  ui.PointerUp(540, 960);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(playArea.size(), 2u);
}

// Where a press with no position may go down: the first point no blocking widget covers; a
// full-screen shade leaves none.
TEST_F(UiCanvas, FirstOpenPointSkipsWidgetsAndFindsNoneUnderAShade) {
  int clicks = 0;
  Button("Play", nullptr, {0, 0}, {400, 200}, &clicks);
  const std::vector<Vec2> points = {{540, 960}, {540, 1500}, {100, 100}};
  EXPECT_EQ(ui.FirstOpenPoint(points), 1);
  EXPECT_EQ(ui.FirstOpenPoint({{540, 960}}), -1);
  Rect("Shade", nullptr, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0))->GetObject()->AddComponent<UIImage>();
  EXPECT_EQ(ui.FirstOpenPoint(points), -1);
  EXPECT_TRUE(playArea.empty()) << "looking presses nothing";
}

TEST_F(UiCanvas, WhatBlocksAndWhatActsUnderGroupsAndFlags) {
  // Each case: one button at the centre under a group, and whether a tap clicks it and whether
  // it reaches the play area.
  struct Case {
    const char* what;
    std::function<void(Object* group, UIButton* button)> setup;
    bool clicks, playArea, findable;
  };
  const Case cases[] = {
      {"plain", [](Object*, UIButton*) {}, true, false, true},
      {"not interactable", [](Object*, UIButton* b) { b->SetInteractable(false); }, false, false, false},
      {"group not interactable", [](Object* g, UIButton*) { g->GetComponent<CanvasGroup>()->SetInteractable(false); },
       false, false, false},
      {"group lets presses through",
       [](Object* g, UIButton*) { g->GetComponent<CanvasGroup>()->SetBlocksRaycasts(false); }, false, true, false},
      {"group transparent", [](Object* g, UIButton*) { g->GetComponent<CanvasGroup>()->SetAlpha(0); }, false, true,
       false},
      {"group half transparent", [](Object* g, UIButton*) { g->GetComponent<CanvasGroup>()->SetAlpha(0.5f); }, true,
       false, true},
      {"group hidden", [](Object* g, UIButton*) { g->SetActive(false); }, false, true, false},
      {"image not a target",
       [](Object*, UIButton* b) { b->GetObject()->GetComponent<UIImage>()->SetRaycastTarget(false); }, false, true,
       true},
      {"button disabled", [](Object*, UIButton* b) { b->SetEnabled(false); }, false, false, false},
  };
  for (const Case& c : cases) {
    Object* group = Rect("group", nullptr, Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0})->GetObject();
    group->AddComponent<CanvasGroup>();
    int clicks = 0;
    UIButton* b = Button("Btn", group, {0, 0}, {300, 300}, &clicks);
    c.setup(group, b);
    playArea.clear();
    Tap({540, 960});
    EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.what;
    EXPECT_EQ(!playArea.empty(), c.playArea) << c.what;
    EXPECT_EQ(UIButton::FindByHandler("Wnd.Btn") == b, c.findable) << c.what;
    EXPECT_EQ(b->Click(), c.findable) << c.what;
    scene.DestroyImmediate(group);
  }
}

TEST_F(UiCanvas, TheTopmostWidgetWinsAcrossSiblingsAndCanvases) {
  int under = 0, over = 0, popup = 0;
  Button("Under", nullptr, {0, 0}, {400, 400}, &under);
  Button("Over", nullptr, {100, 0}, {400, 400}, &over);
  Tap({540 - 150, 960});  // only the first one is there
  Tap({540 + 100, 960});  // both: the later sibling is drawn on top
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);

  // A canvas with a higher sort order covers the first one, even when created first... or later.
  Canvas* top = scene.CreateObject("Popup")->AddComponent<Canvas>();
  top->SetSortOrder(5);
  Object* p = scene.CreateObject("OK", top->GetObject());
  auto* rt = p->AddComponent<RectTransform>();
  rt->SetSize({200, 200});
  p->AddComponent<UIImage>();
  p->AddComponent<UIButton>([&] { ++popup; });
  Tap({540, 960});
  EXPECT_EQ(popup, 1);
  EXPECT_EQ(under + over, 2);
  canvas->SetSortOrder(10);
  Tap({540, 960});
  EXPECT_EQ(popup, 1);
  EXPECT_EQ(over, 2);

  // Several buttons share a handler name; the argument tells them apart.
  int tab = 0;
  Button("Tab0", nullptr, {0, 500}, {100, 100}, &tab)->SetHandler("wndShop.onClickSheet", "0");
  Button("Tab1", nullptr, {200, 500}, {100, 100}, &tab)->SetHandler("wndShop.onClickSheet", "1");
  UIButton* t1 = UIButton::FindByHandler("wndShop.onClickSheet", "1");
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(t1->GetObject()->Name(), "Tab1");
  EXPECT_EQ(UIButton::FindByHandler("wndShop.onClickSheet", "7"), nullptr);
}

TEST_F(UiCanvas, ToggleFlipsOnClickAndShowsItsMark) {
  RectTransform* rt = Rect("Sound", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), {0, 0}, {200, 100});
  rt->GetObject()->AddComponent<UIImage>();
  Object* mark = scene.CreateObject("mark", rt->GetObject());
  auto* toggle = rt->GetObject()->AddComponent<UIToggle>();
  std::vector<bool> changes;
  toggle->SetOnValueChanged([&](bool on) { changes.push_back(on); });
  toggle->SetGraphic(mark);
  EXPECT_FALSE(mark->ActiveSelf());
  Tap({540, 960});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(mark->ActiveSelf());
  Tap({540, 960});
  toggle->SetIsOn(false);  // no change, no notification
  toggle->SetIsOn(true, false);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(UiCanvas, FillAmountsCoverTheirShareOfTheImage) {
  RectTransform* rt = Rect("bar", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), {0, 0}, {400, 200});
  auto* img = rt->GetObject()->AddComponent<UIImage>();
  const float full = 400 * 200;
  // Radial fills sweep an angle, so only eighths (the corners and edge middles) cover exactly
  // their share of the area; those are the cases checked.
  UIDrawList list;
  auto draw = [&] {
    ui.BuildDrawList(list);
    std::vector<OverlayVertex> all;
    for (const auto& b : list.Batches()) all.insert(all.end(), b.vertices.begin(), b.vertices.end());
    return all;
  };
  struct Case {
    UIFillMethod method;
    float amount;
    float share;
  };
  const Case cases[] = {
      {UIFillMethod::Radial360, 0.25f, 0.25f},   {UIFillMethod::Radial360, 0.125f, 0.125f},
      {UIFillMethod::Radial360, 0.625f, 0.625f}, {UIFillMethod::Radial360, 0.0f, 0.0f},
      {UIFillMethod::Radial360, 1.3f, 1.0f},     {UIFillMethod::Horizontal, 0.3f, 0.3f},
      {UIFillMethod::Vertical, 0.75f, 0.75f},    {UIFillMethod::None, 0.2f, 1.0f},
  };
  for (const Case& c : cases) {
    img->SetFillMethod(c.method);
    img->SetFillAmount(c.amount);
    EXPECT_NEAR(Area(draw()), full * c.share, 1.0f) << int(c.method) << " at " << c.amount;
  }

  // A quarter from the top, clockwise, is the top-right quadrant (screen y is down).
  img->SetFillMethod(UIFillMethod::Radial360);
  img->SetFillAmount(0.25f);
  for (const auto& v : draw()) {
    EXPECT_GE(v.pos.x, 540 - 0.01f);
    EXPECT_LE(v.pos.y, 960 + 0.01f);
  }
  // Horizontal from the left covers the left part only, with the texture cut to match.
  img->SetFillMethod(UIFillMethod::Horizontal);
  img->SetFillAmount(0.5f);
  for (const auto& v : draw()) {
    EXPECT_LE(v.pos.x, 540 + 0.01f);
    EXPECT_LE(v.uv.x, 0.5f + 1e-5f);
  }
  // Rounded corners: nine slices, the corners cut away a little of the area.
  img->SetFillMethod(UIFillMethod::None);
  img->SetCornerRadius(40);
  const auto rounded = draw();
  EXPECT_EQ(rounded.size(), 9u * 6u);
  EXPECT_NEAR(Area(rounded), full, 1.0f);
}

TEST_F(UiCanvas, OpacityAndButtonTintReachTheVertices) {
  Object* outer = Rect("outer", nullptr, Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0})->GetObject();
  outer->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Object* inner = Rect("inner", outer, Vec2(0), Vec2(1), Vec2(0.5f), {0, 0}, {0, 0})->GetObject();
  inner->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  int clicks = 0;
  UIButton* tab = Button("Tab", inner, {0, 0}, {100, 100}, &clicks);
  tab->GetObject()->GetComponent<UIImage>()->SetColor({1, 1, 1, 0.8f});
  tab->SetNormalColor({58 / 255.0f, 185 / 255.0f, 20 / 255.0f, 1});
  UIDrawList list;
  ui.BuildDrawList(list);
  ASSERT_EQ(list.VertexCount(), 6u);
  const Color c = list.Batches()[0].vertices[0].color;
  EXPECT_NEAR(c.a, 0.8f * 0.25f, 1e-5f);
  EXPECT_NEAR(c.g, 185 / 255.0f, 1e-5f);
  EXPECT_NEAR(c.r, 58 / 255.0f, 1e-5f);

  // Pressed: the pressed tint; not interactable: the disabled tint.
  ui.PointerDown(540, 960);
  ui.BuildDrawList(list);
  EXPECT_NEAR(list.Batches()[0].vertices[0].color.r, 0.78f, 1e-5f);
  ui.PointerUp(540, 960);
  tab->SetInteractable(false);
  ui.BuildDrawList(list);
  EXPECT_NEAR(list.Batches()[0].vertices[0].color.a, 0.8f * 0.25f * 0.5f, 1e-5f);
}

TEST_F(UiCanvas, TextDrawsSharpGlyphsInsideItsRectangle) {
  ui.SetScreenSize({1242, 2688});
  RectTransform* rt = Rect("score", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), {0, 0}, {600, 120});
  auto* text = rt->GetObject()->AddComponent<UIText>("SCORE: 120", 60.0f);
  UIDrawList list;
  ui.BuildDrawList(list);
  const UIRect screen = rt->ScreenRect();
  size_t quads = 0;
  for (const auto& b : list.Batches()) {
    for (const auto& v : b.vertices) {
      EXPECT_GE(v.pos.x, screen.min.x);
      EXPECT_LE(v.pos.x, screen.max.x);
      EXPECT_GE(v.pos.y, screen.min.y);
      EXPECT_LE(v.pos.y, screen.max.y);
    }
    for (size_t i = 0; i < b.vertices.size(); i += 6) {
      // Whole-pixel corners: the atlas texels land on screen pixels one to one.
      EXPECT_FLOAT_EQ(b.vertices[i].pos.x, std::round(b.vertices[i].pos.x));
      ++quads;
    }
  }
  EXPECT_EQ(quads, 9u);                                     // every letter but the space
  EXPECT_NEAR(text->LastLayout().size, 60 * 1.15f, 1e-3f);  // rasterised at screen pixels

  // Auto-size shrinks a long text into the same box.
  text->SetText("PLAY MORE TO UNLOCK ALL THE SKINS");
  text->SetAutoSize(true, 20, 60);
  ui.BuildDrawList(list);
  EXPECT_TRUE(text->LastLayout().fits);
  EXPECT_LT(text->LastLayout().size, 60 * 1.15f);
  EXPECT_GE(text->LastLayout().size, 20 * 1.15f);
}

}  // namespace
}  // namespace eng

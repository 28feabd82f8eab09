/*
 * Lays out, draws and hit-tests the active canvases, and turns pointer presses into clicks or
 * play-area events. Drawing walks canvases and their elements forwards and hit testing walks the
 * same lists backwards, so the widget drawn last is hit first. Both work on a fresh layout,
 * because element rectangles and maps come from it. A press is remembered by pointer id until its
 * release, which is routed by where the press began.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/object.h"
#include "engine/render/overlay.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/text_shaper.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_selectable.h"

namespace eng {

UISystem::UISystem(const std::string& fontsJson)
    : m_fonts(std::make_unique<FontLibrary>()), m_atlas(std::make_unique<GlyphAtlas>(1024)) {
  if (fontsJson.empty())
    m_fonts->LoadDefaultChain();
  else
    m_fonts->LoadChain(fontsJson);
  // Made only once the chain is loaded. Members are destroyed in reverse order of declaration, so
  // the shaper goes before the library it was built on.
  m_shaper = std::make_unique<TextShaper>(*m_fonts);
  // Systems nest: the newest is the current one, and destroying it brings back the one before.
  m_previous = s_instance;
  s_instance = this;
}

UISystem::~UISystem() {
  if (s_instance == this) s_instance = m_previous;
}

Vec2 UISystem::ScreenSize() const {
  // Both sides must be positive, so a size of 1080 x 0 counts as unset.
  if (m_screen.x > 0 && m_screen.y > 0) return m_screen;
  const Vec2 drawable = Overlay::DrawableSize();
  if (drawable.x > 0 && drawable.y > 0) return drawable;
  return {1080, 1920};
}

ScreenFrame UISystem::Frame() const {
  ScreenFrame f;
  f.pixels = ScreenSize();
  if (m_safeAreaSource) f.safeArea = m_safeAreaSource();
  f.overlay = m_overlay;
  f.keptClear = m_keptClear;
  return f;
}

void UISystem::UpdateLayout() {
  const ScreenFrame frame = Frame();
  for (Canvas* c : Canvas::ActiveCanvases()) c->UpdateLayout(frame);
}

UIHit UISystem::HitTest(Vec2 screen) {
  UpdateLayout();
  return HitTestLaidOut(screen);
}

int UISystem::FirstOpenPoint(const std::vector<Vec2>& points) {
  UpdateLayout();
  for (size_t i = 0; i < points.size(); ++i)
    if (!HitTestLaidOut(points[i]).graphic) return int(i);
  return -1;
}

UIHit UISystem::HitTestLaidOut(Vec2 screen) {
  const auto canvases = Canvas::ActiveCanvases();
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    const Vec2 p = (*c)->ScreenToCanvas(screen);
    const auto& elements = (*c)->Elements();
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      if (!e->graphic->RaycastTarget() || !e->blocksRaycasts) continue;
      // The point goes into the widget's own space, where its rectangle is axis-aligned even if
      // the widget is rotated. With a map that only shifts by (100, 50), canvas point (130, 60) is
      // tested as (30, 10).
      if (!e->rect.Contains(Apply(glm::inverse(e->toCanvas), p))) continue;
      UIHit hit{e->graphic, nullptr, *c};
      // A disabled button still returns its graphic, so it stops the press without acting on it.
      if (e->selectable && e->selectable->Interactable() && e->interactable) hit.selectable = e->selectable;
      return hit;
    }
  }
  return {};
}

bool UISystem::PointerOverUI(float x, float y) { return HitTest({x, y}).graphic != nullptr; }

void UISystem::PointerDown(float x, float y, int pointerId) {
  const UIHit hit = HitTest({x, y});
  Press& press = m_presses[pointerId];
  // A second press with the same id and no release between them would otherwise leave the first
  // widget looking pressed.
  if (auto* old = dynamic_cast<UISelectable*>(press.target.Get())) old->SetPressed(false);
  press = Press{Ref<Component>(hit.selectable), hit.graphic != nullptr};
  if (hit.selectable) hit.selectable->SetPressed(true);
  if (!press.overUI && m_playArea) m_playArea({UIPointerPhase::Down, {x, y}, pointerId});
}

void UISystem::PointerUp(float x, float y, int pointerId) {
  auto it = m_presses.find(pointerId);
  if (it == m_presses.end()) {
    // A release without a press we saw (it began before the UI existed): the play area's.
    if (m_playArea && !PointerOverUI(x, y)) m_playArea({UIPointerPhase::Up, {x, y}, pointerId});
    return;
  }
  // Copied, since erasing the entry invalidates the iterator.
  const Press press = it->second;
  m_presses.erase(it);
  if (!press.overUI) {
    if (m_playArea) m_playArea({UIPointerPhase::Up, {x, y}, pointerId});
    return;
  }
  auto* pressed = dynamic_cast<UISelectable*>(press.target.Get());
  if (!pressed) return;
  pressed->SetPressed(false);
  // Released elsewhere: the press is cancelled, like sliding a finger off a button.
  if (HitTest({x, y}).selectable == pressed) pressed->Click();
}

void UISystem::BuildDrawList(UIDrawList& out) {
  out.Clear();
  const ScreenFrame frame = Frame();
  const Vec2 screen = frame.pixels;
  for (Canvas* c : Canvas::ActiveCanvases()) {
    c->UpdateLayout(frame);
    // Canvas units (y up, origin bottom-left) to pixels (y down, origin top-left).
    Affine2 canvasToScreen(1.0f);
    // The matrix is filled by columns. At scale 2 on a screen 1920 high, canvas (10, 100) becomes
    // pixel (20, 1720).
    canvasToScreen[0] = Vec3(c->Scale(), 0, 0);
    canvasToScreen[1] = Vec3(0, -c->Scale(), 0);
    canvasToScreen[2] = Vec3(0, screen.y, 1);
    for (const UIElement& e : c->Elements()) {
      UIDrawContext ctx;
      ctx.toScreen = canvasToScreen * e.toCanvas;
      ctx.pixelsPerUnit = c->Scale();
      Color tint = Color::White();
      // A selectable tints only the graphic on its own object.
      if (e.selectable && e.selectable->GetObject() == e.graphic->GetObject())
        tint = e.selectable->CurrentTint(e.interactable);
      // Group alpha applies even to graphics without a state tint: 0.5 over a disabled tint of 0.5
      // gives 0.25.
      tint.a *= e.alpha;
      ctx.tint = tint;
      ctx.shaper = m_shaper.get();
      ctx.atlas = m_atlas.get();
      ctx.out = &out;
      e.graphic->Draw(e.rect, ctx);
    }
  }
}

void UISystem::Render() {
  BuildDrawList(m_drawList);
  m_drawList.Submit();
}

}  // namespace eng

/*
 * Lays out a tree of UI objects and flattens it into the widget list that drawing and hit testing
 * read. Canvases enter a shared registry on construction and leave it on destruction;
 * ActiveCanvases filters and sorts that registry. UpdateLayout picks the scale, derives the canvas
 * size and walks the tree, writing results back into the RectTransforms and appending graphics
 * parent first. The list holds raw pointers and is rebuilt on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_selectable.h"

namespace eng {

namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
uint64_t s_nextSerial = 0;

// The 2x2 part of the local rotation and scale, seen from the front (z towards the viewer).
Affine2 RotationScale(const Transform& t) {
  // Only x and y of the rotated axes are kept, so a turn of 60 degrees about y narrows a widget to
  // half its width.
  const glm::mat3 r = glm::mat3_cast(t.LocalRotation());
  const Vec3 s = t.LocalScale();
  Affine2 m(1.0f);
  m[0] = Vec3(Vec2(r[0]) * s.x, 0);
  m[1] = Vec3(Vec2(r[1]) * s.y, 0);
  return m;
}
}  // namespace

Canvas::Canvas() : m_serial(s_nextSerial++) { Registry().push_back(this); }
// A copy takes the settings but gets its own serial and registry entry; its element list stays
// empty until its first UpdateLayout.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      m_reference(other.m_reference),
      m_scaleMode(other.m_scaleMode),
      m_match(other.m_match),
      m_sortOrder(other.m_sortOrder),
      m_serial(s_nextSerial++) {
  Registry().push_back(this);
}
Canvas::~Canvas() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, CanvasScaleMode mode, float match) {
  const float sx = screen.x / reference.x, sy = screen.y / reference.y;
  switch (mode) {
    case CanvasScaleMode::ShrinkToFit:
      return std::min(sx, sy);
    case CanvasScaleMode::Expand:
      return std::max(sx, sy);
    case CanvasScaleMode::MatchWidthOrHeight:
      // Blending logarithms weighs ratios evenly: sx 2 and sy 0.5 at match 0.5 give 1, where a
      // plain average would give 1.25.
      return std::exp2(Lerp(std::log2(sx), std::log2(sy), Clamp01(match)));
  }
  return 1;
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry()) {
    if (!c->IsActiveAndEnabled()) continue;
    // A canvas inside another one is drawn as part of it.
    const Object* parent = c->GetObject()->Parent();
    if (parent && parent->GetComponentInParent<Canvas>()) continue;
    out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->m_sortOrder != b->m_sortOrder ? a->m_sortOrder < b->m_sortOrder : a->m_serial < b->m_serial;
  });
  return out;
}

void Canvas::UpdateLayout(Vec2 screenPixels) {
  // At least one pixel each way: a zero scale would spoil the division two lines down.
  m_screen = glm::max(screenPixels, Vec2(1));
  m_scale = ScaleFor(m_screen, m_reference, m_scaleMode, m_match);
  m_size = m_screen / m_scale;
  m_elements.clear();
  const UIRect rootRect{-m_size * 0.5f, m_size * 0.5f};
  // The root rectangle is centred on its own origin; the shift by half the size makes canvas
  // coordinates run from (0, 0) to m_size.
  Walk(GetObject(), rootRect, Translation2(m_size * 0.5f), {1, true, true, nullptr}, true);
}

void Canvas::Walk(Object* obj, const UIRect& parentRect, const Affine2& parentToCanvas, Inherited in, bool root) {
  if (!root && (!obj->ActiveSelf() || obj->GetComponent<Canvas>())) return;
  RectTransform* rt = obj->GetComponent<RectTransform>();
  UIRect rect = parentRect;
  Affine2 toCanvas = parentToCanvas;
  if (root) {
    // The canvas fills the screen whatever its own rectangle says.
  } else if (rt) {
    // In a parent spanning (-540, -1200) to (540, 1200), anchors (0, 0) and (1, 0), size delta
    // (-40, 100) and pivot (0.5, 0) give size 1040 x 100, anchor point (0, -1200) and rectangle
    // (-520, 0) to (520, 100). The pivot is the origin of that rectangle, so rotation and scale
    // act about it.
    const Vec2 span = parentRect.Size();
    const Vec2 lo = parentRect.min + rt->m_anchorMin * span, hi = parentRect.min + rt->m_anchorMax * span;
    const Vec2 size = (hi - lo) + rt->m_sizeDelta;
    const Vec2 anchorPoint = lo + (hi - lo) * rt->m_pivot;
    rect = {-rt->m_pivot * size, (Vec2(1) - rt->m_pivot) * size};
    toCanvas = parentToCanvas * Translation2(anchorPoint + rt->AnchoredPosition()) * RotationScale(obj->GetTransform());
    rt->m_anchorPoint = anchorPoint;
  } else {
    toCanvas =
        parentToCanvas * Translation2(Vec2(obj->GetTransform().LocalPosition())) * RotationScale(obj->GetTransform());
  }
  if (rt) {
    rt->m_localRect = rect;
    rt->m_toCanvas = toCanvas;
    rt->m_parentToCanvas = parentToCanvas;
    rt->m_canvas = this;
  }
  // Groups and selectables are gathered before any graphic is recorded, so component order on the
  // object does not matter. The state is passed by value, so siblings are unaffected.
  for (const auto& c : obj->Components()) {
    if (!c->Enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
      in.alpha *= g->Alpha();
      in.interactable = in.interactable && g->Interactable();
      in.blocks = in.blocks && g->BlocksRaycasts();
    } else if (auto* s = dynamic_cast<UISelectable*>(c.get())) {
      in.selectable = s;
    }
  }
  // A group faded out completely still lays out, but draws nothing and takes no presses.
  if (in.alpha > 0) {
    for (const auto& c : obj->Components()) {
      auto* g = dynamic_cast<UIGraphic*>(c.get());
      if (g && g->Enabled())
        m_elements.push_back({g, in.selectable, rect, toCanvas, in.alpha, in.interactable, in.blocks});
    }
  }
  for (Object* child : obj->Children()) Walk(child, rect, toCanvas, in, false);
}

}  // namespace eng

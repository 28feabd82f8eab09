/*
 * Lays a tree of UI objects out for one screen and flattens it into a list of widgets in drawing
 * order. A layout pass first turns the pixel size, insets and overlay into a scale and the safe
 * and content rectangles, then walks the tree from the root, handing each child its parent's
 * rectangle, transform and inherited state. The walk reads those rectangles, so they must be
 * settled before it starts. Results are written into the rect transforms and the element list, and
 * hold until the next pass. A process-wide list of live canvases supplies the sorted set of active
 * ones.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_selectable.h"

namespace eng {

namespace {
// Holds plain pointers without owning them: both constructors add the canvas and the destructor
// removes it, so no entry outlives its object.
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
uint64_t s_nextSerial = 0;

// The 2x2 part of the local rotation and scale, seen from the front (z towards the viewer).
Affine2 RotationScale(const Transform& t) {
  // Only x and y of the first two rotated axes are kept, so a tilt out of the plane shows as
  // foreshortening: turning 60 degrees about y halves the width.
  const glm::mat3 r = glm::mat3_cast(t.LocalRotation());
  const Vec3 s = t.LocalScale();
  Affine2 m(1.0f);
  m[0] = Vec3(Vec2(r[0]) * s.x, 0);
  m[1] = Vec3(Vec2(r[1]) * s.y, 0);
  return m;
}
}  // namespace

Canvas::Canvas() : m_serial(s_nextSerial++) { Registry().push_back(this); }
// The copy takes the settings but a serial of its own, so it sorts as the newer canvas. Layout
// results stay at their defaults until its first UpdateLayout, since the other's elements point at
// the other's widgets.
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

// Works on the bare sizes, without insets. For a 1080 x 2400 screen and a 1080 x 1920 reference
// the ratios are 1 and 1.25: ShrinkToFit gives 1, Expand 1.25, and a match of 0.5 their geometric
// mean, about 1.118.
float Canvas::ScaleFor(Vec2 screen, Vec2 reference, CanvasScaleMode mode, float match) {
  const float sx = screen.x / reference.x, sy = screen.y / reference.y;
  switch (mode) {
    case CanvasScaleMode::ShrinkToFit:
      return std::min(sx, sy);
    case CanvasScaleMode::Expand:
      return std::max(sx, sy);
    case CanvasScaleMode::MatchWidthOrHeight:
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
  ScreenFrame frame;
  frame.pixels = screenPixels;
  UpdateLayout(frame);
}

void Canvas::UpdateLayout(const ScreenFrame& frame) {
  m_screen = glm::max(frame.pixels, Vec2(1));
  // Insets that leave at least a pixel of screen between them.
  auto fit = [](float a, float b, float span) {
    // Negative insets count as zero. Insets of 80 and 60 on a span of 100 shrink by 99/140 to
    // about 56.6 and 42.4, leaving one pixel, which keeps the ratios and their logarithms below
    // finite.
    a = std::max(0.0f, a), b = std::max(0.0f, b);
    const float room = std::max(0.0f, span - 1);
    if (a + b > room) {
      const float k = room / (a + b);
      a *= k, b *= k;
    }
    return std::pair{a, b};
  };
  EdgeInsets safe;
  std::tie(safe.left, safe.right) = fit(frame.safeArea.left, frame.safeArea.right, m_screen.x);
  std::tie(safe.top, safe.bottom) = fit(frame.safeArea.top, frame.safeArea.bottom, m_screen.y);
  const Vec2 safeSize = m_screen - Vec2(safe.left + safe.right, safe.top + safe.bottom);
  // An overlay pushes the content in only by what the kept-clear edge does not already give it
  // at the scale: solve scale * reference height + the overlays' extra = the safe height.
  const float overTop = std::max(0.0f, frame.overlay.top), overBottom = std::max(0.0f, frame.overlay.bottom);
  // With at most a quarter of the reference height kept at each edge, the content height plus the
  // extra still grows with the scale, which the bisection below relies on.
  const float kept = std::clamp(frame.keptClear, 0.0f, m_reference.y * 0.25f);
  auto extra = [&](float s) { return std::max(0.0f, overTop - kept * s) + std::max(0.0f, overBottom - kept * s); };
  float heightScale = safeSize.y / m_reference.y;
  if (extra(heightScale) > 0) {
    // The low end stays on the side that fits. With a safe height and reference height of 1920, a
    // 200 pixel bottom overlay and 100 units kept clear, it closes in on 1720/1820, about 0.945.
    // An overlay taller than the safe height drives it to zero, hence the floor after the loop.
    float lo = 0, hi = heightScale;
    for (int i = 0; i < 40; ++i) {
      const float mid = 0.5f * (lo + hi);
      (mid * m_reference.y + extra(mid) > safeSize.y ? hi : lo) = mid;
    }
    heightScale = std::max(lo, 1e-4f);
  }
  const float sx = safeSize.x / m_reference.x;
  switch (m_scaleMode) {
    case CanvasScaleMode::ShrinkToFit:
      m_scale = std::min(sx, heightScale);
      break;
    case CanvasScaleMode::Expand:
      m_scale = std::max(sx, heightScale);
      break;
    case CanvasScaleMode::MatchWidthOrHeight:
      m_scale = std::exp2(Lerp(std::log2(sx), std::log2(heightScale), Clamp01(m_match)));
      break;
  }
  m_scale = std::max(m_scale, 1e-4f);
  m_size = m_screen / m_scale;
  m_safeRect = {Vec2(safe.left, safe.bottom) / m_scale, m_size - Vec2(safe.right, safe.top) / m_scale};
  m_contentRect = m_safeRect;
  // The extra is worked out again at the final scale: when the width decided it, the kept-clear
  // edge is worth a different number of pixels than at the height's scale.
  m_contentRect.max.y -= std::max(0.0f, overTop - kept * m_scale) / m_scale;
  m_contentRect.min.y += std::max(0.0f, overBottom - kept * m_scale) / m_scale;
  // Overlays that leave no room collapse the frame to zero height instead of turning it upside
  // down.
  m_contentRect.max.y = std::max(m_contentRect.max.y, m_contentRect.min.y);
  m_wide = m_contentRect.Size().x >= 2 * m_reference.x;
  m_elements.clear();
  // The root's own space is centred on its pivot while canvas space starts at the bottom-left, so
  // the translation by half the size carries one to the other.
  const UIRect rootRect{-m_size * 0.5f, m_size * 0.5f};
  Walk(GetObject(), rootRect, Translation2(m_size * 0.5f), {1, true, true, nullptr}, true);
}

UIRect Canvas::FrameRect(AnchorFrame frame) const {
  UIRect r = m_contentRect;
  switch (frame) {
    case AnchorFrame::Parent:
    case AnchorFrame::Screen:
      return {{0, 0}, m_size};
    case AnchorFrame::SafeArea:
      return m_safeRect;
    case AnchorFrame::Content:
      return r;
    case AnchorFrame::ContentLeftWhenWide:
      if (m_wide) r.max.x = r.Center().x;
      return r;
    case AnchorFrame::ContentRightWhenWide:
      if (m_wide) r.min.x = r.Center().x;
      return r;
  }
  return r;
}

// Inherited state is passed by value, so what a group changes reaches its own subtree but not its
// siblings.
void Canvas::Walk(Object* obj, const UIRect& parentRect, const Affine2& parentToCanvas, Inherited in, bool root) {
  if (!root && (!obj->ActiveSelf() || obj->GetComponent<Canvas>())) return;
  RectTransform* rt = obj->GetComponent<RectTransform>();
  UIRect rect = parentRect;
  Affine2 toCanvas = parentToCanvas;
  if (root) {
    // The canvas fills the screen whatever its own rectangle says.
  } else if (rt) {
    // Anchors of another frame: that frame seen from the parent's space.
    UIRect frame = parentRect;
    if (rt->m_frame != AnchorFrame::Parent) {
      const UIRect f = FrameRect(rt->m_frame);
      const Affine2 toParent = glm::inverse(parentToCanvas);
      // Starts inside out so that the first corner sets both ends. All four corners are needed
      // because a rotated parent turns the frame, and the box around them is what the anchors use.
      frame = {Vec2(1e30f), Vec2(-1e30f)};
      for (Vec2 p : {f.min, f.max, Vec2(f.min.x, f.max.y), Vec2(f.max.x, f.min.y)}) {
        const Vec2 q = Apply(toParent, p);
        frame.min = glm::min(frame.min, q);
        frame.max = glm::max(frame.max, q);
      }
    }
    // For a parent spanning -500 to 500, anchors 0 and 1, a size delta of -40 and a centred pivot
    // give a size of 960, an anchor point of 0 and a rectangle from -480 to 480 around the pivot.
    const Vec2 span = frame.Size();
    const Vec2 lo = frame.min + rt->m_anchorMin * span, hi = frame.min + rt->m_anchorMax * span;
    const Vec2 size = (hi - lo) + rt->m_sizeDelta;
    const Vec2 anchorPoint = lo + (hi - lo) * rt->m_pivot;
    rect = {-rt->m_pivot * size, (Vec2(1) - rt->m_pivot) * size};
    // Rotation and scale come after the move to the pivot, which is the origin of the element's
    // own space, so they act about it.
    toCanvas = parentToCanvas * Translation2(anchorPoint + rt->AnchoredPosition()) * RotationScale(obj->GetTransform());
    rt->m_anchorPoint = anchorPoint;
  } else {
    // Without a RectTransform the object hands its parent's rectangle on unchanged and only
    // shifts, turns and scales the space its children are anchored in.
    toCanvas =
        parentToCanvas * Translation2(Vec2(obj->GetTransform().LocalPosition())) * RotationScale(obj->GetTransform());
  }
  if (rt) {
    rt->m_localRect = rect;
    rt->m_toCanvas = toCanvas;
    rt->m_parentToCanvas = parentToCanvas;
    rt->m_canvas = this;
  }
  // Groups and selectables are gathered before any graphic is recorded, so the order of components
  // on one object does not matter and a group also affects graphics beside it.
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
  // Children follow their parent's graphics, so they are drawn over it, and later siblings over
  // earlier ones.
  for (Object* child : obj->Children()) Walk(child, rect, toCanvas, in, false);
}

}  // namespace eng

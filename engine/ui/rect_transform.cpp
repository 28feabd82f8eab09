/*
 * Converts between the ways of placing a UI element: anchored position, edge offsets, canvas
 * points and screen pixels. The setters change only the inputs of the layout, while the rectangle
 * and point queries use the matrices of the last one, so a change shows in them after the next
 * layout.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace eng {

Vec2 RectTransform::AnchoredPosition() const { return Vec2(GetTransform().LocalPosition()); }

// Keeps z, which the layout position does not cover.
void RectTransform::SetAnchoredPosition(Vec2 p) {
  const float z = GetTransform().LocalPosition().z;
  GetTransform().SetLocalPosition(Vec3(p, z));
}

// With a centred pivot, offsets (10, 20) and (110, 60) give a size delta of (100, 40) and a
// position of (60, 40).
void RectTransform::SetOffsets(Vec2 offsetMin, Vec2 offsetMax) {
  m_sizeDelta = offsetMax - offsetMin;
  SetAnchoredPosition(offsetMin + m_sizeDelta * m_pivot);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  SetAnchors(Vec2(0), Vec2(1));
  SetOffsets(Vec2(left, bottom), Vec2(-right, -top));
}

// Takes all four corners, because under rotation any of them can be the extreme one.
UIRect RectTransform::CanvasRect() const {
  const Vec2 corners[4] = {
      m_localRect.min, {m_localRect.max.x, m_localRect.min.y}, m_localRect.max, {m_localRect.min.x, m_localRect.max.y}};
  UIRect r{Apply(m_toCanvas, corners[0]), Apply(m_toCanvas, corners[0])};
  for (const Vec2& c : corners) {
    const Vec2 p = Apply(m_toCanvas, c);
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

UIRect RectTransform::ScreenRect() const {
  if (!m_canvas) return {};
  const UIRect c = CanvasRect();
  const Vec2 a = m_canvas->CanvasToScreen(c.min), b = m_canvas->CanvasToScreen(c.max);
  return {glm::min(a, b), glm::max(a, b)};
}

void RectTransform::SetCanvasPosition(Vec2 canvasPoint) {
  const Vec2 inParent = Apply(glm::inverse(m_parentToCanvas), canvasPoint);
  SetAnchoredPosition(inParent - m_anchorPoint);
}

// Tests in the element's own space, so a rotated element is hit by its true shape, not its
// bounding box.
bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  if (!m_canvas) return false;
  const Vec2 local = Apply(glm::inverse(m_toCanvas), m_canvas->ScreenToCanvas(screen));
  return m_localRect.Contains(local);
}

}  // namespace eng

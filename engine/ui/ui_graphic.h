// Base of the visible widgets (UIImage, UIText): a colour, whether presses stop at it
// (raycastTarget) and the triangles it adds for its rectangle. The canvas lists graphics in
// tree order; the last one drawn under a point is the one a press hits.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_draw_list.h"

namespace eng {

class UIGraphic : public Component {
 public:
  Color GetColor() const { return m_color; }
  void SetColor(Color c) { m_color = c; }
  bool RaycastTarget() const { return m_raycastTarget; }
  void SetRaycastTarget(bool on) { m_raycastTarget = on; }

  // Adds the widget's triangles for its rectangle (in its own space).
  virtual void Draw(const UIRect& rect, const UIDrawContext& ctx) = 0;

 protected:
  explicit UIGraphic(bool raycastTarget) : m_raycastTarget(raycastTarget) {}
  Color m_color = Color::White();
  bool m_raycastTarget;
};

}  // namespace eng

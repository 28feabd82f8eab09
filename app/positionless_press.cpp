#include "app/positionless_press.h"

#include <vector>

#include "engine/ui/ui_system.h"

namespace qp {

bool PositionlessPress::FindOpenPoint(eng::UISystem& ui, eng::Vec2& out) {
  const eng::Vec2 size = ui.ScreenSize();
  // The middle first: during play it is open, and the first point settles the press.
  constexpr int kColumns = 6, kRows = 10;
  std::vector<eng::Vec2> points = {size * 0.5f};
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      points.emplace_back((float(c) + 0.5f) * size.x / kColumns, (float(r) + 0.5f) * size.y / kRows);
  const int open = ui.FirstOpenPoint(points);
  if (open < 0) return false;
  out = points[size_t(open)];
  return true;
}

void PositionlessPress::Route(eng::UISystem& ui, bool down) {
  if (down) {
    if (m_down) return;                       // a second key-down while held (key repeat) is the same press
    if (!FindOpenPoint(ui, m_point)) return;  // covered: the screen on top takes it
    m_down = true;
    ui.PointerDown(m_point.x, m_point.y, kPointerId);
    return;
  }
  if (!m_down) return;
  m_down = false;
  // Released where it went down: the UI gives the release to the play area that took the press,
  // even when a screen has come up over that point since.
  ui.PointerUp(m_point.x, m_point.y, kPointerId);
}

}  // namespace qp

/*
 * Works out the shift afresh on each late update and applies it to recorded rest positions, so
 * shifts never add up and a zero shift puts the widgets back.
 */
#include "screens/centre_clearance.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/platform/device_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace qp {

void CentreClearance::LateUpdate() {
  auto* rt = GetObject()->GetComponent<eng::RectTransform>();
  eng::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
  if (!canvas) return;
  // The box's half height and the margin, in canvas units at the last layout's scale.
  const float pxPerDp = eng::DeviceInfo::Instance().Dpi() / 160.0f;
  // With the default box, 125 + 6 = 131 dp; at 320 dpi and scale 2 that is 131 units, so an edge
  // at 100 moves by 31.
  const float half = (m_boxDp.y * 0.5f + m_marginDp) * pxPerDp / std::max(canvas->Scale(), 1e-4f);
  const bool beside = canvas->IsWide();
  Move(m_above, m_aboveRest, beside ? 0 : std::max(0.0f, half - m_aboveEdge));
  Move(m_below, m_belowRest, beside ? 0 : -std::max(0.0f, half - m_belowEdge));
}

void CentreClearance::Move(std::vector<eng::Ref<eng::Object>>& objects, std::vector<eng::Vec2>& rest, float dy) {
  // Recorded on the first call only; a missing widget gets a zero entry to keep the indices
  // matched.
  if (rest.empty())
    for (auto& o : objects) {
      auto* r = o ? o->GetComponent<eng::RectTransform>() : nullptr;
      rest.push_back(r ? r->AnchoredPosition() : eng::Vec2(0));
    }
  for (size_t i = 0; i < objects.size() && i < rest.size(); ++i)
    if (auto* r = objects[i] ? objects[i]->GetComponent<eng::RectTransform>() : nullptr)
      r->SetAnchoredPosition(rest[i] + eng::Vec2(0, dy));
}

}  // namespace qp

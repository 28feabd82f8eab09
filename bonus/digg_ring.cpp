/*
 * Counts come from the active children, and the sum above a ring follows the m_topRing links set
 * by StackDigg::Build.
 */
#include "bonus/digg_ring.h"

#include "bonus/digg_brick.h"
#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"
#include "tower/finish_plate.h"

namespace qp {

// Until this has run m_fullSize is 0, and so is the third of it that DiggBrick compares with.
void DiggRing::Start() { m_fullSize = int(GetObject()->Children().size()); }

int DiggRing::CheckRing() const {
  int shown = 0;
  for (const eng::Object* brick : GetObject()->Children())
    if (brick->ActiveSelf()) ++shown;
  return shown;
}

int DiggRing::RecursiveCheck() const {
  int sum = 0;
  for (const DiggRing* r = GetTop(); r; r = r->GetTop()) sum += r->CheckRing();
  return sum;
}

void DiggRing::SetColor(const eng::Color& col) {
  eng::MaterialPtr shared;
  for (eng::Object* brick : GetObject()->Children()) {
    auto* mr = brick->GetComponent<eng::MeshRenderer>();
    if (!mr) continue;
    if (!shared) {
      // The first brick with a renderer supplies the material and the others take it over, so one
      // SetColor is enough.
      shared = mr->GetMaterial();
      shared->SetColor(col);
    } else {
      mr->SetSharedMaterial(shared);
    }
  }
}

void DiggRing::SetCounter(int c) {
  for (eng::Object* brick : GetObject()->Children())
    if (auto* b = brick->GetComponent<DiggBrick>()) b->SetCount(c);
}

void DiggRing::Kill() { FinishPlate::Kill(GetObject(), nullptr); }

}  // namespace qp

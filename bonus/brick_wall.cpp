/*
 * Fills its own object with a grid of template copies at start, after clearing the old children.
 */
#include "bonus/brick_wall.h"

#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace qp {

void BrickWall::Start() {
  Clear();
  Build(25, 30);
}

void BrickWall::Clear() {
  // A copy, so destroying children cannot disturb the loop.
  const std::vector<eng::Object*> children = GetObject()->Children();
  for (eng::Object* child : children) GetScene()->Destroy(child);
}

void BrickWall::Build(int columns, int rows) {
  eng::Object* pref = m_prefBrick.Get();
  // Without a template the wall stays empty.
  if (!pref) return;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
      GetScene()
          ->Instantiate(pref, GetObject())
          ->GetTransform()
          .SetLocalPosition(eng::Vec3(kSpacing * float(i), kSpacing * float(j), 0));
}

}  // namespace qp

// The convex hull of a point set (or of the positions of a MeshData), usable on dynamic bodies
// and as a trigger volume. Keeps a thin collision margin so small parts stay true to size.
#pragma once
#include <vector>

#include "engine/core/mesh_data.h"
#include "engine/physics/collider.h"

namespace eng {

class ConvexHullCollider : public Collider {
  ENG_COMPONENT(ConvexHullCollider)
 public:
  const std::vector<Vec3>& Points() const { return m_points; }
  void SetPoints(std::vector<Vec3> points);
  void SetMesh(const MeshData& mesh) { SetPoints(mesh.positions); }

  static constexpr float kMargin = 0.01f;

 private:
  BuiltShape BuildShape() const override;

  std::vector<Vec3> m_points;
};

}  // namespace eng

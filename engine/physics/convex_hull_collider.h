// The convex hull of a point set (or of the positions of a MeshData), usable on dynamic bodies
// and as a trigger volume. Keeps a thin collision margin so small parts stay true to size.
// Copies of the collider (template instances) share the point set, its hull is computed once,
// and colliders of the same point set at the same scale share one Bullet shape.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/mesh_data.h"
#include "engine/physics/collider.h"

namespace eng {

class ConvexHullCollider : public Collider {
  ENG_COMPONENT(ConvexHullCollider)
 public:
  const std::vector<Vec3>& Points() const { return *m_points; }
  void SetPoints(std::vector<Vec3> points);
  void SetMesh(const MeshData& mesh) { SetPoints(mesh.positions); }

  static constexpr float kMargin = 0.01f;

  // Computes the hulls of these colliders' point sets now, on a few worker threads, so the first
  // attach of each (a ring shape's first level, the finish's pieces) does not compute it in its
  // frame. The app calls it at start-up with the colliders of its templates.
  static void PrepareHulls(const std::vector<const ConvexHullCollider*>& colliders);

 private:
  BuiltShape BuildShape() const override;
  BuiltShape SharedShape(const Vec3& scale) const override;

  std::shared_ptr<const std::vector<Vec3>> m_points = std::make_shared<const std::vector<Vec3>>();
};

}  // namespace eng

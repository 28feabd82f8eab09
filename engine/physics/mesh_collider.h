// A triangle-mesh surface from MeshData, for static and kinematic use. Copies of the collider
// (template instances) holding the same MeshData share one built Bullet mesh; each copy only
// adds its own scale. It is a surface: a shape wholly inside a closed mesh does not touch it,
// so volumes that must be entered use a ConvexHullCollider or a BoxCollider instead.
#pragma once
#include <memory>

#include "engine/core/mesh_data.h"
#include "engine/physics/collider.h"

namespace eng {

class MeshCollider : public Collider {
  ENG_COMPONENT(MeshCollider)
 public:
  const std::shared_ptr<const MeshData>& Mesh() const { return m_mesh; }
  void SetMesh(std::shared_ptr<const MeshData> mesh);

 private:
  BuiltShape BuildShape() const override;
  bool IsConcave() const override { return true; }

  std::shared_ptr<const MeshData> m_mesh;
};

}  // namespace eng

// A sphere in the object's local frame (center, radius). A non-uniform world scale makes no
// ellipsoid: the radius is scaled by the largest axis of the scale.
#pragma once
#include "engine/physics/collider.h"

namespace eng {

class SphereCollider : public Collider {
  ENG_COMPONENT(SphereCollider)
 public:
  const Vec3& Center() const { return m_center; }
  void SetCenter(const Vec3& center);
  float Radius() const { return m_radius; }
  void SetRadius(float radius);

 private:
  BuiltShape BuildShape() const override;
  void ApplyScale(btCollisionShape& shape, const Vec3& scale) const override;
  Vec3 LocalCenter() const override { return m_center; }

  Vec3 m_center{0};
  float m_radius = 0.5f;
};

}  // namespace eng

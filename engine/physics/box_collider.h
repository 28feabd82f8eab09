// An axis-aligned box in the object's local frame (center, full size), scaled by the object's
// world scale. Usable static, kinematic or on dynamic bodies.
#pragma once
#include "engine/physics/collider.h"

namespace eng {

class BoxCollider : public Collider {
  ENG_COMPONENT(BoxCollider)
 public:
  const Vec3& Center() const { return m_center; }
  void SetCenter(const Vec3& center);
  const Vec3& Size() const { return m_size; }
  void SetSize(const Vec3& size);

 private:
  BuiltShape BuildShape() const override;
  void ApplyScale(btCollisionShape& shape, const Vec3& scale) const override;
  Vec3 LocalCenter() const override { return m_center; }

  Vec3 m_center{0};
  Vec3 m_size{1};
};

}  // namespace eng

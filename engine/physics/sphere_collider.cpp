/*
 * Keeps a sphere's centre and radius, tells the base class when either changes, and builds the
 * Bullet sphere from them.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>

#include "engine/physics/bullet_glue.h"

namespace eng {

void SphereCollider::SetCenter(const Vec3& center) {
  m_center = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  m_radius = std::max(radius, 0.0f);
  ShapeChanged();
}

BuiltShape SphereCollider::BuildShape() const {
  BuiltShape b;
  b.shape = std::make_unique<btSphereShape>(m_radius);
  return b;
}

void SphereCollider::ApplyScale(btCollisionShape& shape, const Vec3& scale) const {
  // Computed from m_radius each time, so repeated calls don't compound: radius 0.5 with scale (1,
  // 3, 2) gives 1.5.
  static_cast<btSphereShape&>(shape).setUnscaledRadius(m_radius * std::max({scale.x, scale.y, scale.z}));
}

}  // namespace eng

#include "engine/physics/box_collider.h"

#include <algorithm>

#include "engine/physics/bullet_glue.h"

namespace eng {

void BoxCollider::SetCenter(const Vec3& center) {
  m_center = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const Vec3& size) {
  m_size = glm::abs(size);
  ShapeChanged();
}

BuiltShape BoxCollider::BuildShape() const {
  BuiltShape b;
  b.shape = std::make_unique<btBoxShape>(ToBt(m_size * 0.5f));
  return b;
}

void BoxCollider::ApplyScale(btCollisionShape& shape, const Vec3& scale) const {
  // Bullet keeps the margin inside the box; a thin plate needs a thinner margin to stay a plate.
  const Vec3 half = m_size * 0.5f * scale;
  const float smallest = std::min({half.x, half.y, half.z});
  auto& box = static_cast<btBoxShape&>(shape);
  box.setLocalScaling(ToBt(scale));
  box.setMargin(std::clamp(smallest * 0.2f, 0.0005f, 0.04f));
}

}  // namespace eng

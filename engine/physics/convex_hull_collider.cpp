#include "engine/physics/convex_hull_collider.h"

#include "engine/core/log.h"
#include "engine/physics/bullet_glue.h"

namespace eng {

void ConvexHullCollider::SetPoints(std::vector<Vec3> points) {
  m_points = std::move(points);
  ShapeChanged();
}

BuiltShape ConvexHullCollider::BuildShape() const {
  BuiltShape b;
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& p : m_points) hull->addPoint(ToBt(p), false);
  if (m_points.empty()) {
    LogWarning("physics", "ConvexHullCollider without points; it stands in as a point");
    hull->addPoint(btVector3(0, 0, 0), false);
  }
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(kMargin);
  b.shape = std::move(hull);
  return b;
}

}  // namespace eng

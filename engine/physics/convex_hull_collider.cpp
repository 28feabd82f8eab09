#include "engine/physics/convex_hull_collider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/core/log.h"
#include "engine/core/worker_batch.h"
#include "engine/physics/bullet_glue.h"

namespace eng {

namespace {

using ScaleKey = std::array<float, 3>;

// The hull of one point set: its corners, computed once, and the shapes built from them, one
// per scale in use. A shape lives as long as a collider holds it; the family as long as the
// point set (a template keeps it: the next level's finish ring finds its hull computed).
struct HullFamily {
  std::vector<btVector3> corners;
  std::map<ScaleKey, std::weak_ptr<btCollisionShape>> byScale;
};

struct FamilyEntry {
  std::weak_ptr<const std::vector<Vec3>> points;
  std::shared_ptr<HullFamily> family;
};

std::unique_ptr<btConvexHullShape> HullOf(const std::vector<Vec3>& points) {
  auto hull = std::make_unique<btConvexHullShape>();
  for (const Vec3& p : points) hull->addPoint(ToBt(p), false);
  if (points.empty()) {
    LogWarning("physics", "ConvexHullCollider without points; it stands in as a point");
    hull->addPoint(btVector3(0, 0, 0), false);
  }
  hull->recalcLocalAabb();
  hull->optimizeConvexHull();
  hull->setMargin(ConvexHullCollider::kMargin);
  return hull;
}

std::map<const std::vector<Vec3>*, FamilyEntry>& Cache() {
  static std::map<const std::vector<Vec3>*, FamilyEntry> cache;
  return cache;
}

std::shared_ptr<HullFamily> CachedFamily(const std::shared_ptr<const std::vector<Vec3>>& points) {
  auto& cache = Cache();
  auto it = cache.find(points.get());
  if (it != cache.end() && it->second.points.lock() == points) return it->second.family;
  return nullptr;
}

std::vector<btVector3> CornersOf(const std::vector<Vec3>& points) {
  const auto hull = HullOf(points);
  return std::vector<btVector3>(hull->getUnscaledPoints(), hull->getUnscaledPoints() + hull->getNumPoints());
}

void AddFamily(const std::shared_ptr<const std::vector<Vec3>>& points, std::vector<btVector3> corners) {
  auto& cache = Cache();
  std::erase_if(cache, [](const auto& e) { return e.second.points.expired(); });
  auto family = std::make_shared<HullFamily>();
  family->corners = std::move(corners);
  cache[points.get()] = {points, family};
}

std::shared_ptr<HullFamily> FamilyFor(const std::shared_ptr<const std::vector<Vec3>>& points) {
  if (auto family = CachedFamily(points)) return family;
  AddFamily(points, CornersOf(*points));
  return CachedFamily(points);
}

}  // namespace

void ConvexHullCollider::PrepareHulls(const std::vector<const ConvexHullCollider*>& colliders) {
  std::vector<std::shared_ptr<const std::vector<Vec3>>> todo;
  for (const ConvexHullCollider* c : colliders)
    if (c && !c->m_points->empty() && !CachedFamily(c->m_points) &&
        std::find(todo.begin(), todo.end(), c->m_points) == todo.end())
      todo.push_back(c->m_points);
  // The workers only read their point set and fill their own slot; the cache is filled here.
  std::vector<std::vector<btVector3>> corners(todo.size());
  WorkerBatch batch(todo.size(), [&](size_t i) { corners[i] = CornersOf(*todo[i]); });
  batch.Wait();
  for (size_t i = 0; i < todo.size(); ++i) AddFamily(todo[i], std::move(corners[i]));
}

void ConvexHullCollider::SetPoints(std::vector<Vec3> points) {
  m_points = std::make_shared<const std::vector<Vec3>>(std::move(points));
  ShapeChanged();
}

BuiltShape ConvexHullCollider::BuildShape() const {
  BuiltShape b;
  b.shape = HullOf(*m_points);
  return b;
}

BuiltShape ConvexHullCollider::SharedShape(const Vec3& scale) const {
  // A point set without points warns on every build, as the collider's own shape does; a scale
  // that is not a number has no place in the table.
  if (m_points->empty() || !std::isfinite(scale.x + scale.y + scale.z)) return {};
  std::shared_ptr<HullFamily> family = FamilyFor(m_points);
  BuiltShape b;
  b.shared = family;
  b.perScale = true;
  const ScaleKey key{scale.x, scale.y, scale.z};
  if (auto it = family->byScale.find(key); it != family->byScale.end())
    if ((b.shape = it->second.lock())) return b;
  std::erase_if(family->byScale, [](const auto& e) { return e.second.expired(); });
  // The same hull, margin and scale as a collider's own shape (HullOf, then ApplyScale).
  auto hull = std::make_shared<btConvexHullShape>(&family->corners.front().x(), int(family->corners.size()));
  hull->setMargin(kMargin);
  hull->setLocalScaling(ToBt(scale));
  b.shape = hull;
  family->byScale[key] = hull;
  return b;
}

}  // namespace eng

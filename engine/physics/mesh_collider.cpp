/*
 * Turns a MeshData into a Bullet triangle shape, building the costly part once for all colliders
 * that hold the same data. BuildShape asks MeshFor for the shared mesh and wraps it in a scaled
 * shape of its own. The cache holds only weak pointers, so a mesh is freed with the last built
 * shape that uses it.
 */
#include "engine/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <map>

#include "engine/core/log.h"
#include "engine/physics/bullet_glue.h"

namespace eng {

namespace {

// One Bullet mesh per MeshData: the vertex copy, the index copy and the tree over them.
struct SharedMesh {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  // Points into the two vectors, and the shape points at it. Members are destroyed in reverse
  // order, so the users go before the data.
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct CacheEntry {
  std::weak_ptr<const MeshData> data;
  std::weak_ptr<SharedMesh> mesh;
};

std::shared_ptr<SharedMesh> BuildMesh(const MeshData& data) {
  auto m = std::make_shared<SharedMesh>();
  m->vertices.reserve(data.positions.size() * 3);
  for (const Vec3& p : data.positions) m->vertices.insert(m->vertices.end(), {p.x, p.y, p.z});
  const size_t triangles = data.TriangleCount();
  m->indices.reserve(triangles * 3);
  for (size_t i = 0; i < triangles * 3; ++i) {
    const uint32_t v = data.indices[i];
    // An index past the last vertex becomes 0: with 4 positions, 3 stays and 7 turns into 0.
    m->indices.push_back(v < data.positions.size() ? int(v) : 0);
  }
  m->array = std::make_unique<btTriangleIndexVertexArray>(int(triangles), m->indices.data(), 3 * int(sizeof(int)),
                                                          int(data.positions.size()), m->vertices.data(),
                                                          3 * int(sizeof(btScalar)));
  m->shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true);
  return m;
}

std::shared_ptr<SharedMesh> MeshFor(const std::shared_ptr<const MeshData>& data) {
  static std::map<const MeshData*, CacheEntry> cache;
  auto it = cache.find(data.get());
  // A freed MeshData's address can be reused, so a found entry counts only if its weak pointer
  // still leads to this very data.
  if (it != cache.end() && it->second.data.lock() == data)
    if (auto mesh = it->second.mesh.lock()) return mesh;
  std::erase_if(cache, [](const auto& e) { return e.second.data.expired() || e.second.mesh.expired(); });
  auto mesh = BuildMesh(*data);
  cache[data.get()] = {data, mesh};
  return mesh;
}

}  // namespace

void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
  m_mesh = std::move(mesh);
  ShapeChanged();
}

BuiltShape MeshCollider::BuildShape() const {
  BuiltShape b;
  if (!m_mesh || m_mesh->Empty()) {
    LogWarning("physics", "MeshCollider without triangles; it collides with nothing");
    b.shape = std::make_unique<btEmptyShape>();
    return b;
  }
  auto mesh = MeshFor(m_mesh);
  b.shape = std::make_unique<btScaledBvhTriangleMeshShape>(mesh->shape.get(), btVector3(1, 1, 1));
  // The scaled shape holds a plain pointer to the mesh, which this reference keeps alive.
  b.shared = mesh;
  return b;
}

}  // namespace eng

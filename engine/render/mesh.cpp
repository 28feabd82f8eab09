/*
 * Keeps a mesh's bounds and version in step with its geometry, and gives the GPU copy back on
 * destruction.
 */
#include "engine/render/mesh.h"

#include <algorithm>

#include "engine/render/render_device.h"

namespace eng {

Mesh::Mesh(MeshData data) : m_data(std::move(data)) { ComputeBounds(); }

// A zero handle means there is nothing to release; with no active device the release is skipped.
Mesh::~Mesh() {
  if (m_gpu)
    if (RenderDevice* d = RenderDevice::Active()) d->ReleaseMesh(m_gpu);
}

void Mesh::SetData(MeshData data) {
  m_data = std::move(data);
  ComputeBounds();
  ++m_version;
}

void Mesh::ComputeBounds() {
  if (m_data.positions.empty()) {
    m_min = m_max = Vec3(0);
    m_radius = 0;
    return;
  }
  m_min = m_max = m_data.positions.front();
  for (const Vec3& p : m_data.positions) {
    m_min = glm::min(m_min, p);
    m_max = glm::max(m_max, p);
  }
  // The sphere is centred on the box, so its radius is the farthest vertex's distance from there.
  const Vec3 c = BoundsCenter();
  float r2 = 0;
  for (const Vec3& p : m_data.positions) r2 = std::max(r2, glm::dot(p - c, p - c));
  m_radius = std::sqrt(r2);
}

}  // namespace eng

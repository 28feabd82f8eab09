// A triangle mesh for drawing: owns its MeshData (CPU copy) and the bounds used for culling;
// the device uploads it on first draw and again only after SetData. Shared by every renderer
// that shows it (std::shared_ptr); the GPU copy goes with the last owner.
#pragma once
#include <memory>

#include "engine/core/mesh_data.h"

namespace eng {

class Mesh {
 public:
  static std::shared_ptr<Mesh> Create(MeshData data) { return std::make_shared<Mesh>(std::move(data)); }
  explicit Mesh(MeshData data);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  const MeshData& Data() const { return m_data; }
  // Replaces the geometry (3D text, decals); uploaded again on the next draw.
  void SetData(MeshData data);
  // Hands the geometry out and leaves the mesh empty until SetData: a mesh rebuilt every frame
  // is refilled in its own buffers, so rebuilding it allocates nothing once they are big enough.
  MeshData TakeData() { return std::move(m_data); }

  const Vec3& BoundsMin() const { return m_min; }
  const Vec3& BoundsMax() const { return m_max; }
  Vec3 BoundsCenter() const { return (m_min + m_max) * 0.5f; }
  float BoundsRadius() const { return m_radius; }  // of a sphere around BoundsCenter

  // Device side.
  uint32_t Version() const { return m_version; }
  uint32_t GpuHandle() const { return m_gpu; }
  uint32_t GpuVersion() const { return m_gpuVersion; }
  void SetGpuHandle(uint32_t handle, uint32_t version) {
    m_gpu = handle;
    m_gpuVersion = version;
  }

 private:
  void ComputeBounds();

  MeshData m_data;
  Vec3 m_min{0};
  Vec3 m_max{0};
  float m_radius = 0;
  uint32_t m_version = 1;
  uint32_t m_gpu = 0;
  uint32_t m_gpuVersion = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace eng

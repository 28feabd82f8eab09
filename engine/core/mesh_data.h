// Plain triangle-mesh data on the CPU: what mesh generators produce, what the renderer uploads
// and what the physics module turns into triangle-mesh or convex-hull colliders.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // empty or one per position
  std::vector<Vec2> uvs;          // empty or one per position
  std::vector<Color> colors;      // empty or one per position
  std::vector<uint32_t> indices;  // three per triangle

  size_t VertexCount() const { return positions.size(); }
  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return positions.empty() || indices.empty(); }
  // Empties every array and keeps its capacity.
  void Clear() {
    positions.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    indices.clear();
  }
};

}  // namespace eng

/*
 * Bakes a transform and tint into a copy of one mesh and appends it to another, so that several
 * can be drawn as one.
 */
#include "engine/render/mesh_merge.h"

namespace eng {

void AppendTransformed(const MeshData& src, const Mat4& model, const Vec4& color, MeshData& out) {
  const size_t n = src.positions.size();
  // Taken before anything is appended: with 100 vertices already in out, source index 3 becomes
  // 103.
  const uint32_t base = uint32_t(out.positions.size());
  // The normal goes through the model's upper 3×3 unnormalised, as in the shader.
  const glm::mat3 normalMatrix(model);
  out.positions.reserve(base + n);
  out.normals.reserve(base + n);
  out.uvs.reserve(base + n);
  out.colors.reserve(base + n);
  for (size_t i = 0; i < n; ++i) {
    out.positions.push_back(Vec3(model * Vec4(src.positions[i], 1)));
    // Missing normals, uvs and colours get defaults (up, zero, white), so each vertex adds one
    // entry to every array.
    out.normals.push_back(normalMatrix * (i < src.normals.size() ? src.normals[i] : Vec3(0, 1, 0)));
    out.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : Vec2(0));
    const Vec4 c = (i < src.colors.size() ? src.colors[i].ToVec4() : Vec4(1)) * color;
    out.colors.push_back(Color(c.r, c.g, c.b, c.a));
  }
  out.indices.reserve(out.indices.size() + src.indices.size());
  for (uint32_t index : src.indices) out.indices.push_back(base + index);
}

}  // namespace eng

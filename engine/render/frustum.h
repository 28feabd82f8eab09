// The six planes of a view-projection matrix and the sphere test RenderSystem culls mesh
// renderers with; a plain value made once per frame from the camera. Tools that must draw
// exactly what the renderer draws (the bare GL benchmark) use the same test.
#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace eng {

struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    const auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) planes[i] = raw[i] / glm::length(Vec3(raw[i]));
  }
  bool SphereVisible(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// The largest scale along the matrix's axes: a bounding sphere's radius grows by it.
inline float MaxScale(const Mat4& m) {
  return std::sqrt(
      std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

}  // namespace eng

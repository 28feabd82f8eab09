// Small value types of the UI layout: an axis-aligned rectangle and 2D affine maps (glm::mat3
// acting on (x, y, 1)), shared by the canvas, the rectangle transforms and the widgets.
#pragma once
#include <glm/mat3x3.hpp>

#include "engine/core/math.h"

namespace eng {

struct UIRect {
  Vec2 min{0}, max{0};
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const UIRect&) const = default;
};

using Affine2 = glm::mat3;

inline Vec2 Apply(const Affine2& m, Vec2 p) { return Vec2(m * Vec3(p, 1.0f)); }
inline Affine2 Translation2(Vec2 t) {
  Affine2 m(1.0f);
  m[2] = Vec3(t, 1.0f);
  return m;
}

}  // namespace eng

/*
 * Builds indexed triangle meshes whose winding is computed instead of written by hand. The ring
 * part, cylinder and plane add corners with their normals and hand the indices to AddQuad, which
 * picks the order that faces along those normals; the sphere first lays down a grid of vertices
 * and then indexes it. Caps and walls share no vertices, so the edges between them stay sharp,
 * while neighbouring wall pieces repeat the same radial normal and shade smoothly.
 */
#include "engine/render/mesh_shapes.h"

#include <cmath>

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// The three arrays grow together, so the returned index is valid in each of them.
uint32_t AddVertex(MeshData& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return uint32_t(m.positions.size() - 1);
}

// Two triangles a-b-c, a-c-d, turned so they face along their vertices' normals.
void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // Both halves count: one of them may have no area (a sphere's pole).
  const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]) +
                    glm::cross(m.positions[c] - m.positions[a], m.positions[d] - m.positions[a]);
  // Only the direction of this sum matters, so it is not normalised.
  const Vec3 want = m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d];
  if (glm::dot(face, want) >= 0)
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
  else
    m.indices.insert(m.indices.end(), {a, c, b, a, d, c});
}

Vec3 Radial(float degrees) {
  const float a = degrees * kPi / 180.0f;
  return {std::cos(a), 0, std::sin(a)};
}

}  // namespace

MeshData MakeAnnularSector(float innerRadius, float outerRadius, float height, float startDegrees, float sweepDegrees,
                           int segments) {
  MeshData m;
  segments = segments < 1 ? 1 : segments;
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  for (int s = 0; s < segments; ++s) {
    // Both edges come from the segment number, not from a running sum, so one segment ends exactly
    // where the next begins. With start 0, sweep 90 and 8 segments, s = 2 spans 22.5 to 33.75
    // degrees.
    const float a0 = startDegrees + sweepDegrees * float(s) / float(segments);
    const float a1 = startDegrees + sweepDegrees * float(s + 1) / float(segments);
    const Vec3 r0 = Radial(a0), r1 = Radial(a1);
    const float u0 = float(s) / float(segments), u1 = float(s + 1) / float(segments);
    for (float y : {y0, y1}) {  // bottom and top
      const Vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
      // C++ leaves the evaluation order of these arguments open, so vertex numbering may differ;
      // the quad relies only on the returned indices.
      AddQuad(m, AddVertex(m, r0 * innerRadius + Vec3(0, y, 0), n, {u0, 0}),
              AddVertex(m, r0 * outerRadius + Vec3(0, y, 0), n, {u0, 1}),
              AddVertex(m, r1 * outerRadius + Vec3(0, y, 0), n, {u1, 1}),
              AddVertex(m, r1 * innerRadius + Vec3(0, y, 0), n, {u1, 0}));
    }
    for (float r : {innerRadius, outerRadius}) {  // walls
      const float sign = r == outerRadius ? 1.0f : -1.0f;
      AddQuad(m, AddVertex(m, r0 * r + Vec3(0, y0, 0), r0 * sign, {u0, 0}),
              AddVertex(m, r1 * r + Vec3(0, y0, 0), r1 * sign, {u1, 0}),
              AddVertex(m, r1 * r + Vec3(0, y1, 0), r1 * sign, {u1, 1}),
              AddVertex(m, r0 * r + Vec3(0, y1, 0), r0 * sign, {u0, 1}));
    }
  }
  // End caps, facing away from the sector.
  for (int end = 0; end < 2; ++end) {
    const float a = end == 0 ? startDegrees : startDegrees + sweepDegrees;
    const Vec3 r = Radial(a);
    Vec3 n = glm::cross(Vec3(0, 1, 0), r);  // tangent towards decreasing angle
    // The tangent points out of the sector at its start when the sweep is positive, and at its end
    // when it is negative; the other cap is flipped. For a sweep of 90 from 0, the start cap faces
    // -z and the end cap -x.
    if ((end == 1) == (sweepDegrees > 0)) n = -n;
    AddQuad(m, AddVertex(m, r * innerRadius + Vec3(0, y0, 0), n, {0, 0}),
            AddVertex(m, r * outerRadius + Vec3(0, y0, 0), n, {1, 0}),
            AddVertex(m, r * outerRadius + Vec3(0, y1, 0), n, {1, 1}),
            AddVertex(m, r * innerRadius + Vec3(0, y1, 0), n, {0, 1}));
  }
  return m;
}

MeshData MakeCylinder(float radius, float height, int segments) {
  MeshData m;
  // Fewer than three sides would enclose no volume.
  segments = segments < 3 ? 3 : segments;
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  for (int s = 0; s < segments; ++s) {
    const float a0 = 360.0f * float(s) / float(segments), a1 = 360.0f * float(s + 1) / float(segments);
    const Vec3 r0 = Radial(a0), r1 = Radial(a1);
    const float u0 = float(s) / float(segments), u1 = float(s + 1) / float(segments);
    AddQuad(m, AddVertex(m, r0 * radius + Vec3(0, y0, 0), r0, {u0, 0}),
            AddVertex(m, r1 * radius + Vec3(0, y0, 0), r1, {u1, 0}),
            AddVertex(m, r1 * radius + Vec3(0, y1, 0), r1, {u1, 1}),
            AddVertex(m, r0 * radius + Vec3(0, y1, 0), r0, {u0, 1}));
    for (float y : {y0, y1}) {
      const Vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
      // Each cap triangle has its own centre vertex, and the uvs map the disc into the unit square
      // around (0.5, 0.5).
      const uint32_t c = AddVertex(m, Vec3(0, y, 0), n, {0.5f, 0.5f});
      const uint32_t p0 = AddVertex(m, r0 * radius + Vec3(0, y, 0), n, {0.5f + r0.x * 0.5f, 0.5f + r0.z * 0.5f});
      const uint32_t p1 = AddVertex(m, r1 * radius + Vec3(0, y, 0), n, {0.5f + r1.x * 0.5f, 0.5f + r1.z * 0.5f});
      const Vec3 face = glm::cross(m.positions[p0] - m.positions[c], m.positions[p1] - m.positions[c]);
      if (glm::dot(face, n) >= 0)
        m.indices.insert(m.indices.end(), {c, p0, p1});
      else
        m.indices.insert(m.indices.end(), {c, p1, p0});
    }
  }
  return m;
}

MeshData MakePlane(float width, float depth) {
  MeshData m;
  const float x = width * 0.5f, z = depth * 0.5f;
  const Vec3 n(0, 1, 0);
  // For a 2 by 2 plane, both halves in this corner order have the cross product (0, -4, 0),
  // against the normal, so AddQuad stores a, c, b and a, d, c.
  AddQuad(m, AddVertex(m, {-x, 0, -z}, n, {0, 0}), AddVertex(m, {x, 0, -z}, n, {1, 0}),
          AddVertex(m, {x, 0, z}, n, {1, 1}), AddVertex(m, {-x, 0, z}, n, {0, 1}));
  return m;
}

MeshData MakeSphere(float radius, int rings, int segments) {
  MeshData m;
  rings = rings < 2 ? 2 : rings;
  segments = segments < 3 ? 3 : segments;
  for (int r = 0; r <= rings; ++r) {
    const float v = float(r) / float(rings), phi = v * kPi;
    // The last column repeats the first one's position with u = 1, so the texture does not run
    // backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      const float u = float(s) / float(segments), theta = u * 2 * kPi;
      const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      AddVertex(m, n * radius, n, {u, v});
    }
  }
  const uint32_t row = uint32_t(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 24 segments a row holds 25 vertices, so r = 1, s = 2 gives the quad 27, 28, 53, 52.
      const uint32_t a = uint32_t(r) * row + uint32_t(s);
      // Poles have zero-area halves; AddQuad's orientation test still sees the good half.
      AddQuad(m, a, a + 1, a + row + 1, a + row);
    }
  return m;
}

}  // namespace eng

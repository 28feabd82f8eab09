/*
 * Builds ring parts from flat quads that share no vertices, which keeps every edge sharp.
 * BuildSector does the work for both public builders: it cuts the arc into equal segments, adds
 * four faces for each, and closes the two ends with caps. It divides by the part count and the
 * facet angle without checking them, so a shape from outside should go through ClampRingShape
 * first.
 */
#include "tower/ring_mesh.h"

#include <algorithm>
#include <cmath>

namespace qp {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The minus on z makes a growing angle match a positive turn about +y: 90 degrees lands on (0, y,
// -radius).
eng::Vec3 OnCircle(float radius, float angleRad, float y) {
  return {radius * std::cos(angleRad), y, -radius * std::sin(angleRad)};
}

// A flat quad with its own four vertices; the winding is chosen from `normal`, so callers
// list the corners in either order around the face.
void AddQuad(eng::MeshData& mesh, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, eng::Vec3 normal) {
  // Swapping b and d reverses the direction around the face while a and c stay put. The test uses
  // the triangle a, b, c, so these three must not lie on one line.
  if (glm::dot(glm::cross(b - a, c - a), normal) < 0) std::swap(b, d);
  const auto base = static_cast<uint32_t>(mesh.positions.size());
  const eng::Vec3 corners[4] = {a, b, c, d};
  const eng::Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    mesh.positions.push_back(corners[k]);
    mesh.normals.push_back(glm::normalize(normal));
    mesh.uvs.push_back(uvs[k]);
  }
  // Two triangles sharing the diagonal from the first corner to the third.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

eng::MeshData BuildSector(const RingShape& shape, float centreDegrees) {
  const float span = shape.SpanDegrees();
  // Rounded up so that no facet exceeds segmentDegrees: 8 parts with a 1.5 degree gap span 43.5
  // degrees, and at 6 degrees a facet that makes 8 segments of about 5.44.
  const int segments = std::max(1, static_cast<int>(std::ceil(span / shape.segmentDegrees)));
  const float start = (centreDegrees - span * 0.5f) * kDegToRad;
  const float step = span * kDegToRad / static_cast<float>(segments);
  const float r = shape.innerRadius, R = shape.outerRadius;
  const float top = shape.thickness * 0.5f, bottom = -top;
  const eng::Vec3 up(0, 1, 0);

  eng::MeshData mesh;
  for (int s = 0; s < segments; ++s) {
    const float a0 = start + step * static_cast<float>(s), a1 = a0 + step;
    // Facet normals face the middle of each segment: flat shading of the curved walls.
    const eng::Vec3 outward = OnCircle(1, (a0 + a1) * 0.5f, 0);
    AddQuad(mesh, OnCircle(r, a0, top), OnCircle(R, a0, top), OnCircle(R, a1, top), OnCircle(r, a1, top), up);
    AddQuad(mesh, OnCircle(r, a0, bottom), OnCircle(R, a0, bottom), OnCircle(R, a1, bottom), OnCircle(r, a1, bottom),
            -up);
    AddQuad(mesh, OnCircle(R, a0, bottom), OnCircle(R, a1, bottom), OnCircle(R, a1, top), OnCircle(R, a0, top),
            outward);
    AddQuad(mesh, OnCircle(r, a0, bottom), OnCircle(r, a1, bottom), OnCircle(r, a1, top), OnCircle(r, a0, top),
            -outward);
  }
  const float end = start + step * static_cast<float>(segments);
  // The end caps face away from the part, along the circle.
  const eng::Vec3 startNormal(std::sin(start), 0, std::cos(start));
  // These are the tangents of the circle, outwards at each end: angles grow from +x towards -z, so
  // a part starting at angle 0 has its start cap facing +z.
  const eng::Vec3 endNormal(-std::sin(end), 0, -std::cos(end));
  AddQuad(mesh, OnCircle(r, start, bottom), OnCircle(R, start, bottom), OnCircle(R, start, top),
          OnCircle(r, start, top), startNormal);
  AddQuad(mesh, OnCircle(r, end, bottom), OnCircle(R, end, bottom), OnCircle(R, end, top), OnCircle(r, end, top),
          endNormal);
  return mesh;
}

}  // namespace

bool ClampRingShape(RingShape& s) {
  const RingShape before = s;
  s.parts = std::clamp(s.parts, 2, 10);
  // The negated comparisons here and below also catch NaN, which fails every comparison and would
  // slip through a plain `<=` test. The inner radius is settled first, since the outer one is
  // measured against it.
  if (!(s.innerRadius > 0.01f)) s.innerRadius = 0.01f;
  if (!(s.outerRadius > s.innerRadius + 0.01f)) s.outerRadius = s.innerRadius + 0.01f;
  if (!(s.thickness > 0.001f)) s.thickness = 0.001f;
  const float share = 360.0f / static_cast<float>(s.parts);
  if (!(s.gapDegrees >= 0)) s.gapDegrees = 0;
  // Needs the clamped part count: 8 parts have a share of 45 degrees, so the gap is held to 22.5
  // and at least half the share stays solid.
  s.gapDegrees = std::min(s.gapDegrees, share * 0.5f);
  if (!(s.segmentDegrees >= 1)) s.segmentDegrees = 1;
  s.segmentDegrees = std::min(s.segmentDegrees, 30.0f);
  // A NaN in the old values differs from anything, so replacing it is reported as a change too.
  return s.parts != before.parts || s.innerRadius != before.innerRadius || s.outerRadius != before.outerRadius ||
         s.thickness != before.thickness || s.gapDegrees != before.gapDegrees ||
         s.segmentDegrees != before.segmentDegrees;
}

eng::MeshData BuildRingPartMesh(const RingShape& shape) { return BuildSector(shape, 0); }

std::vector<eng::MeshData> BuildRingMeshes(const RingShape& shape) {
  std::vector<eng::MeshData> parts;
  // Part 0 equals the template part, and with 8 parts, part 2 is centred on 90 degrees.
  for (int k = 0; k < shape.parts; ++k)
    parts.push_back(BuildSector(shape, 360.0f * static_cast<float>(k) / static_cast<float>(shape.parts)));
  return parts;
}

}  // namespace qp

/*
 * Builds small meshes as plain vertex arrays and index triples, then merges, paints or cuts them.
 * The primitives add vertices with normals first, and Triangle uses those normals to choose the
 * winding. They carry no colours; AppendMesh or PaintByNormal adds those. AppendMesh takes a
 * matrix such as Placement makes, and SplitIntoPieces sorts whole triangles of a finished mesh
 * into new meshes without changing the source.
 */
#include "ball/ball_meshes.h"

#include <cmath>
#include <numbers>

namespace qp {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// Grows positions, normals and uvs together, so the returned index is valid in all three.
uint32_t Vertex(eng::MeshData& m, const eng::Vec3& p, const eng::Vec3& n) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.emplace_back(0, 0);
  return uint32_t(m.positions.size() - 1);
}

// Counter-clockwise seen along the normal the vertices carry.
void Triangle(eng::MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  // The cross product gives the side the corners face as passed in; when it opposes the summed
  // normals, b and c swap. Callers may therefore pass corners in either order, but must have added
  // their normals before.
  const eng::Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) >= 0)
    m.indices.insert(m.indices.end(), {a, b, c});
  else
    m.indices.insert(m.indices.end(), {a, c, b});
}
}  // namespace

// Both loops run one step past the full circle, so the seam has doubled vertices: the defaults
// give 33 * 11 = 363 vertices and 640 triangles. Both counts must be above zero, since they divide
// the angles.
eng::MeshData MakeTorus(float radius, float tube, int segments, int sides) {
  eng::MeshData m;
  for (int i = 0; i <= segments; ++i) {
    const float u = 2 * kPi * float(i) / float(segments);
    const eng::Vec3 dir(std::cos(u), 0, std::sin(u));
    for (int j = 0; j <= sides; ++j) {
      const float v = 2 * kPi * float(j) / float(sides);
      // The unit offset from the tube's centre line is also the surface normal: v = 0 points away
      // from the ring's axis, a quarter turn points up.
      const eng::Vec3 n = dir * std::cos(v) + eng::Vec3(0, std::sin(v), 0);
      Vertex(m, dir * radius + n * tube, n);
    }
  }
  const uint32_t row = uint32_t(sides + 1);
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      // Vertices lie in rows of sides + 1: with 10 sides, i = 2 and j = 3 give 25, and the same
      // point on the next ring is 36.
      const uint32_t a = uint32_t(i) * row + uint32_t(j);
      Triangle(m, a, a + row, a + row + 1);
      Triangle(m, a, a + row + 1, a + 1);
    }
  return m;
}

eng::MeshData MakeCone(float radius, float height, int segments) {
  eng::MeshData m;
  // The side normal leans up by radius / height: radius 1 and height 2 give 0.5 up for each 1
  // outward. Height must not be zero.
  const float slope = radius / height;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
    const eng::Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    // Each segment has its own tip vertex with a normal halfway between its edges, as one shared
    // tip could not face every way. At least 3 segments are needed: with 2, d0 and d1 cancel out
    // and leave no direction.
    const eng::Vec3 mid = glm::normalize(d0 + d1);
    const eng::Vec3 n0 = glm::normalize(d0 + eng::Vec3(0, slope, 0));
    const eng::Vec3 n1 = glm::normalize(d1 + eng::Vec3(0, slope, 0));
    const eng::Vec3 nt = glm::normalize(mid + eng::Vec3(0, slope, 0));
    // C++ may evaluate these Vertex calls in any order; each index still belongs to its own
    // vertex, and Triangle settles the winding.
    Triangle(m, Vertex(m, d0 * radius, n0), Vertex(m, d1 * radius, n1), Vertex(m, eng::Vec3(0, height, 0), nt));
    const eng::Vec3 down(0, -1, 0);
    Triangle(m, Vertex(m, eng::Vec3(0), down), Vertex(m, d1 * radius, down), Vertex(m, d0 * radius, down));
  }
  return m;
}

eng::MeshData MakeBox(const eng::Vec3& size) {
  eng::MeshData m;
  const eng::Vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      eng::Vec3 n(0);
      n[axis] = sign;
      // The two axes across the face: for axis 1 (y) these are 2 (z) and 0 (x).
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      uint32_t idx[4];
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        eng::Vec3 p(0);
        p[axis] = sign * h[axis];
        p[u] = su[k] * h[u];
        p[v] = sv[k] * h[v];
        idx[k] = Vertex(m, p, n);
      }
      Triangle(m, idx[0], idx[1], idx[2]);
      Triangle(m, idx[0], idx[2], idx[3]);
    }
  return m;
}

// A point is scaled first, then turned, then moved, so the scale never stretches the offset:
// without rotation, scale 2 and position (0, 1, 0) take (1, 0, 0) to (2, 1, 0).
eng::Mat4 Placement(const eng::Vec3& position, const eng::Vec3& eulerDegrees, const eng::Vec3& scale) {
  eng::Mat4 m = glm::translate(eng::Mat4(1), position);
  m *= glm::mat4_cast(eng::EulerDegrees(eulerDegrees));
  return glm::scale(m, scale);
}

void AppendMesh(eng::MeshData& dst, const eng::MeshData& src, const eng::Mat4& m, const eng::Color& c) {
  // Taken before any vertex is added, so src's indices land behind those already in dst. dst must
  // be empty or already have one colour per vertex, or the new colours would fall on the wrong
  // vertices.
  const uint32_t base = uint32_t(dst.positions.size());
  // The inverse transpose keeps normals at right angles to the surface under uneven scale. No axis
  // may be scaled to zero, as the matrix then has no inverse.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
  for (size_t i = 0; i < src.positions.size(); ++i) {
    dst.positions.push_back(eng::Vec3(m * eng::Vec4(src.positions[i], 1)));
    const eng::Vec3 n = i < src.normals.size() ? src.normals[i] : eng::Vec3(0, 1, 0);
    dst.normals.push_back(glm::normalize(normalMatrix * n));
    dst.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : eng::Vec2(0));
    dst.colors.push_back(c);
  }
  // A mirroring scale turns the winding over; keep faces pointing out.
  const bool flip = glm::determinant(glm::mat3(m)) < 0;
  for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    dst.indices.push_back(base + src.indices[i]);
    dst.indices.push_back(base + src.indices[i + (flip ? 2 : 1)]);
    dst.indices.push_back(base + src.indices[i + (flip ? 1 : 2)]);
  }
}

void PaintByNormal(eng::MeshData& mesh, const std::function<eng::Color(const eng::Vec3& n)>& paint) {
  mesh.colors.resize(mesh.positions.size());
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    // Without normals the direction from the origin stands in, which suits a sphere centred there.
    const eng::Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::normalize(mesh.positions[i]);
    mesh.colors[i] = paint(glm::normalize(n));
  }
}

std::vector<eng::MeshData> SplitIntoPieces(const eng::MeshData& mesh, int pieces) {
  // Other requests round down to a supported count: 5 gives 2, 20 gives 8, 0 gives 1.
  const int count = pieces >= 8 ? 8 : (pieces >= 2 ? 2 : 1);
  const auto pieceOf = [&](const uint32_t tri[3]) {
    const eng::Vec3 c = (mesh.positions[tri[0]] + mesh.positions[tri[1]] + mesh.positions[tri[2]]) / 3.0f;
    if (count == 2) return c.x < 0 ? 0 : 1;
    // Each axis adds one bit, and zero counts as positive: centre (-1, 2, 3) gives 0 + 2 + 4 =
    // piece 6.
    if (count == 8) return (c.x < 0 ? 0 : 1) + (c.y < 0 ? 0 : 2) + (c.z < 0 ? 0 : 4);
    return 0;
  };
  // A piece keeps the vertices its triangles share (24 ball skins each carry one broken model,
  // and one copy per triangle corner made these the biggest meshes of the game). Counted first
  // so every array is allocated once at its size.
  std::vector<std::vector<int32_t>> remap(size_t(count), std::vector<int32_t>(mesh.positions.size(), -1));
  // vertices[k] is both the count so far and the next free index in piece k. A vertex on a cut is
  // used by several pieces and gets an entry in each.
  std::vector<size_t> vertices(size_t(count), 0), corners(size_t(count), 0);
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t tri[3] = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
    const size_t k = size_t(pieceOf(tri));
    corners[k] += 3;
    for (uint32_t v : tri)
      if (remap[k][v] < 0) remap[k][v] = int32_t(vertices[k]++);
  }
  std::vector<eng::MeshData> out(static_cast<size_t>(count));
  for (size_t k = 0; k < out.size(); ++k) {
    eng::MeshData& piece = out[k];
    piece.positions.resize(vertices[k]);
    if (!mesh.normals.empty()) piece.normals.resize(vertices[k]);
    if (!mesh.uvs.empty()) piece.uvs.resize(vertices[k]);
    if (!mesh.colors.empty()) piece.colors.resize(vertices[k]);
    piece.indices.reserve(corners[k]);
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
      const int32_t at = remap[k][v];
      if (at < 0) continue;
      piece.positions[size_t(at)] = mesh.positions[v];
      if (v < mesh.normals.size()) piece.normals[size_t(at)] = mesh.normals[v];
      if (v < mesh.uvs.size()) piece.uvs[size_t(at)] = mesh.uvs[v];
      if (v < mesh.colors.size()) piece.colors[size_t(at)] = mesh.colors[v];
    }
  }
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t tri[3] = {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]};
    // The mesh has not changed since the counting pass, so each triangle gets the same piece again
    // and all its corners have a new index.
    const size_t k = size_t(pieceOf(tri));
    for (uint32_t v : tri) out[k].indices.push_back(uint32_t(remap[k][v]));
  }
  // After this a piece's place in the list no longer tells its octant.
  std::erase_if(out, [](const eng::MeshData& m) { return m.Empty(); });
  return out;
}

}  // namespace qp

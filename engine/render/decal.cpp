/*
 * Cuts out the parts of a mesh that lie inside a decal box and gives them uvs from their place in
 * it. The first Project does the work: it drops triangles that face away or miss the box, clips
 * the rest and appends them as fans. The other overloads wrap it, and BoxMatrix supplies the box
 * when a position and normal are given. MeshDecal::Build runs it over several renderers into one
 * mesh.
 */
#include "engine/render/decal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/render/mesh_renderer.h"

namespace eng {
namespace {

// Sutherland–Hodgman against one plane: keeps the side where sign * pos[axis] <= 0.5.
void ClipAgainst(std::vector<Vec3>& poly, int axis, float sign, std::vector<Vec3>& scratch) {
  scratch.clear();
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec3& a = poly[i];
    const Vec3& b = poly[(i + 1) % n];
    const float da = 0.5f - sign * a[axis], db = 0.5f - sign * b[axis];
    if (da >= 0) scratch.push_back(a);
    // An edge that changes sides adds its crossing point. From 0.2 to 0.8 with sign 1, da = 0.3
    // and db = -0.3, so the factor is 0.5 and the point lands on 0.5.
    if ((da >= 0) != (db >= 0)) scratch.push_back(a + (b - a) * (da / (da - db)));
  }
  poly.swap(scratch);
}

}  // namespace

void Decal::Project(const MeshData& target, const Mat4& targetWorld, const Mat4& decalWorld, MeshData& out,
                    const DecalOptions& options) {
  const Mat4 toDecal = glm::inverse(decalWorld) * targetWorld;
  const glm::mat3 worldToDecal = glm::mat3(glm::inverse(decalWorld));
  const float minFacing = std::cos(glm::radians(options.maxAngle));
  // Facing is judged in world space: the projector looks along the box's +z.
  const Vec3 projector = glm::normalize(Vec3(decalWorld[2]));
  std::vector<Vec3> poly, scratch;
  for (size_t t = 0; t + 2 < target.indices.size(); t += 3) {
    const uint32_t i0 = target.indices[t], i1 = target.indices[t + 1], i2 = target.indices[t + 2];
    const Vec3 w0 = Vec3(targetWorld * Vec4(target.positions[i0], 1));
    const Vec3 w1 = Vec3(targetWorld * Vec4(target.positions[i1], 1));
    const Vec3 w2 = Vec3(targetWorld * Vec4(target.positions[i2], 1));
    const Vec3 worldNormal = glm::cross(w1 - w0, w2 - w0);
    const float area = glm::length(worldNormal);
    // The cross product's length is twice the triangle's area; a degenerate triangle has no usable
    // normal and would divide by zero.
    if (area < 1e-12f) continue;
    const Vec3 nWorld = worldNormal / area;
    // A surface facing the projector has a normal opposite to it, hence the minus. At 80 degrees
    // the dot product must reach about 0.17.
    if (glm::dot(nWorld, -projector) < minFacing) continue;
    const Vec3 p0 = Vec3(toDecal * Vec4(target.positions[i0], 1));
    const Vec3 p1 = Vec3(toDecal * Vec4(target.positions[i1], 1));
    const Vec3 p2 = Vec3(toDecal * Vec4(target.positions[i2], 1));
    const Vec3 lo = glm::min(p0, glm::min(p1, p2)), hi = glm::max(p0, glm::max(p1, p2));
    // This rejects triangles wholly beyond one face of the box; those that miss it diagonally are
    // left to the clipping.
    if (lo.x > 0.5f || lo.y > 0.5f || lo.z > 0.5f || hi.x < -0.5f || hi.y < -0.5f || hi.z < -0.5f) continue;
    poly.assign({p0, p1, p2});
    for (int axis = 0; axis < 3 && poly.size() >= 3; ++axis) {
      ClipAgainst(poly, axis, 1, scratch);
      if (poly.size() >= 3) ClipAgainst(poly, axis, -1, scratch);
    }
    if (poly.size() < 3) continue;
    // The lift is turned into decal space so that it measures world units again once the box
    // matrix is applied: for a box of size 0.1, a lift of 0.004 becomes 0.04 here.
    const Vec3 lift = worldToDecal * (nWorld * options.lift);
    // Normals need the inverse transpose to stay perpendicular to the surface when the box is
    // scaled unevenly.
    const Vec3 nDecal = glm::normalize(glm::transpose(glm::inverse(worldToDecal)) * nWorld);
    // Indices continue from what out already holds, which lets Build collect several targets in
    // one mesh.
    const uint32_t base = uint32_t(out.positions.size());
    for (const Vec3& p : poly) {
      out.positions.push_back(p + lift);
      out.normals.push_back(nDecal);
      out.uvs.emplace_back(p.x + 0.5f, 0.5f - p.y);
    }
    // The clipped polygon is convex, so a fan from its first vertex covers it: five vertices give
    // three triangles.
    for (uint32_t k = 1; k + 1 < poly.size(); ++k)
      out.indices.insert(out.indices.end(), {base, base + k, base + k + 1});
  }
}

MeshData Decal::Project(const MeshData& target, const Mat4& targetWorld, const Mat4& decalWorld,
                        const DecalOptions& options) {
  MeshData out;
  Project(target, targetWorld, decalWorld, out, options);
  return out;
}

Mat4 Decal::BoxMatrix(const Vec3& position, const Vec3& normal, float size, float rotation) {
  const Vec3 z = -glm::normalize(normal);
  // A nearly vertical z would make the cross product with +y vanish, so +x takes over there.
  const Vec3 helper = std::abs(z.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  Vec3 x = glm::normalize(glm::cross(helper, z));
  Vec3 y = glm::cross(z, x);
  const float c = std::cos(rotation), s = std::sin(rotation);
  const Vec3 xr = x * c + y * s, yr = y * c - x * s;
  Mat4 m(1);
  m[0] = Vec4(xr * size, 0);
  m[1] = Vec4(yr * size, 0);
  m[2] = Vec4(z * size, 0);
  m[3] = Vec4(position, 1);
  return m;
}

MeshData Decal::Project(const MeshData& target, const Mat4& targetWorld, const Vec3& position, const Vec3& normal,
                        float size, float rotation, const DecalOptions& options) {
  const Mat4 box = BoxMatrix(position, normal, size, rotation);
  MeshData local = Project(target, targetWorld, box, options);
  for (Vec3& p : local.positions) p = Vec3(box * Vec4(p, 1));
  // BoxMatrix scales its three axes equally, so its plain 3x3 part turns normals correctly once
  // they are normalised.
  for (Vec3& n : local.normals) n = glm::normalize(glm::mat3(box) * n);
  return local;
}

MeshData Decal::Project(const MeshRenderer& target, const Vec3& position, const Vec3& normal, float size,
                        float rotation, const DecalOptions& options) {
  if (!target.GetMesh() || !target.GetObject()) return {};
  return Project(target.GetMesh()->Data(), target.GetTransform().WorldMatrix(), position, normal, size, rotation,
                 options);
}

void MeshDecal::SetTargets(const std::vector<MeshRenderer*>& targets) {
  m_targets.assign(targets.begin(), targets.end());
}

size_t MeshDecal::Build() {
  MeshRenderer* own = GetObject()->GetComponent<MeshRenderer>();
  ENG_ASSERT(own != nullptr, "a MeshDecal needs a MeshRenderer on its object to show the projected mesh");
  std::vector<MeshRenderer*> targets;
  for (auto& t : m_targets)
    if (t) targets.push_back(t.Get());
  // The parent's renderers are used when no targets were set at all. If targets were set but none
  // is alive, the result is an empty mesh.
  if (m_targets.empty() && GetObject()->Parent()) {
    GetObject()->Parent()->GetComponentsInChildren(targets);
    // Objects with a MeshDecal are left out, or this decal would project onto its own earlier
    // result.
    std::erase_if(targets, [](MeshRenderer* r) { return r->GetObject()->GetComponent<MeshDecal>() != nullptr; });
  }
  const Mat4& box = GetTransform().WorldMatrix();
  MeshData data;
  for (MeshRenderer* r : targets)
    if (r->GetMesh() && r->IsActiveAndEnabled())
      Decal::Project(r->GetMesh()->Data(), r->GetTransform().WorldMatrix(), box, data, m_options);
  const size_t triangles = data.TriangleCount();
  own->SetMesh(Mesh::Create(std::move(data)));
  return triangles;
}

}  // namespace eng

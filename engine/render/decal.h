// Projected decals (ink dots): the triangles of a target mesh that overlap the decal box are
// clipped to it and given uvs from their position in the box. The box is the unit cube
// [-0.5, 0.5]³ of the decal's local space; it projects along its local +z, so only surfaces
// facing -z take the picture. Draw the result with a transparent Unlit material.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mesh_data.h"
#include "engine/core/ref.h"

namespace eng {

class MeshRenderer;

struct DecalOptions {
  float maxAngle = 80;  // degrees between a surface's normal and the projector beyond which it is skipped
  float lift = 0.004f;  // world units the result is raised off the surface (no depth fighting)
};

class Decal {
 public:
  // Result in the decal's local space (draw it with decalWorld), appended to out.
  static void Project(const MeshData& target, const Mat4& targetWorld, const Mat4& decalWorld, MeshData& out,
                      const DecalOptions& options = {});
  static MeshData Project(const MeshData& target, const Mat4& targetWorld, const Mat4& decalWorld,
                          const DecalOptions& options = {});
  // A box size × size wide and deep centred at position, laid onto a surface whose outward
  // normal is given, turned by rotation radians about it. Result in world space.
  static MeshData Project(const MeshData& target, const Mat4& targetWorld, const Vec3& position, const Vec3& normal,
                          float size, float rotation = 0, const DecalOptions& options = {});
  static MeshData Project(const MeshRenderer& target, const Vec3& position, const Vec3& normal, float size,
                          float rotation = 0, const DecalOptions& options = {});
  // The decal-box matrix that Project(position, normal, ...) uses.
  static Mat4 BoxMatrix(const Vec3& position, const Vec3& normal, float size, float rotation);
};

// On a decal object that also has a MeshRenderer: Build() projects the box of this object onto
// the targets (by default every renderer of the parent object and its children, decals aside)
// and gives the renderer the resulting mesh.
class MeshDecal : public Component {
  ENG_COMPONENT(MeshDecal)

 public:
  void SetTargets(const std::vector<MeshRenderer*>& targets);
  void SetOptions(const DecalOptions& options) { m_options = options; }
  // Projects now; returns the number of triangles made.
  size_t Build();

 private:
  std::vector<Ref<MeshRenderer>> m_targets;
  DecalOptions m_options;
};

}  // namespace eng

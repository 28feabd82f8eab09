#include "tower/ring_template.h"

#include <cmath>

#include "engine/physics/convex_hull_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effect_proc.h"
#include "tower/figure.h"

namespace qp {
namespace {

constexpr int kHullArcSteps = 4;

// Where a part's pivot sits in its ring: in the middle of the sector, so a freed part spins
// about its own centre and flies off on its own side of the pole.
eng::Vec3 PartPivot(const RingShape& shape) {
  return {(shape.innerRadius + shape.outerRadius) * 0.5f, -TowerLayout::kPartTopDrop - shape.thickness * 0.5f, 0};
}

eng::MeshData PartMesh(const RingShape& shape) {
  eng::MeshData mesh = BuildRingPartMesh(shape);
  const eng::Vec3 pivot(PartPivot(shape).x, 0, 0);
  for (eng::Vec3& p : mesh.positions) p -= pivot;
  return mesh;
}

}  // namespace

std::vector<eng::Vec3> RingPartHullPoints(const RingShape& shape) {
  std::vector<eng::Vec3> points;
  const float half = glm::radians(shape.SpanDegrees()) * 0.5f;
  const float h = shape.thickness * 0.5f;
  for (int s = 0; s <= kHullArcSteps; ++s) {
    const float a = -half + 2 * half * static_cast<float>(s) / kHullArcSteps;
    for (float r : {shape.innerRadius, shape.outerRadius})
      for (float y : {-h, h}) points.emplace_back(r * std::cos(a) - PartPivot(shape).x, y, -r * std::sin(a));
  }
  return points;
}

eng::Object* MakeRingTemplate(eng::Scene& scene, const RingShape& shape, const eng::MaterialPtr& material) {
  eng::Object* ring = scene.CreateTemplate("ring_" + shape.name);
  ring->AddComponent<Figure>()->m_numParts = shape.parts;
  ring->AddComponent<EffectProc>();

  eng::Object* part = scene.CreateObject("part", ring);
  part->GetTransform().SetLocalPosition(PartPivot(shape));
  part->AddComponent<FigurePart>();
  part->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(PartMesh(shape)), material);
  auto* hull = part->AddComponent<eng::ConvexHullCollider>();
  hull->SetPoints(RingPartHullPoints(shape));
  hull->SetTrigger(true);
  // Held in place until the ring breaks; the break frees it.
  part->AddComponent<eng::RigidBody>()->SetConstraints(eng::RigidBody::kFreezeAll);
  return ring;
}

}  // namespace qp

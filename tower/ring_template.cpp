#include "tower/ring_template.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/convex_hull_collider.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effect_proc.h"
#include "tower/figure.h"

namespace qp {
namespace {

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
  const float span = glm::radians(shape.SpanDegrees());
  const float h = shape.thickness * 0.5f;
  // The widest arc step whose outer chord still clears the ball's reach (with a small margin).
  const float reach = TowerLayout::kBallLineRadius + TowerLayout::kBallRadius;
  const float maxStep = reach < shape.outerRadius ? 2 * std::acos(reach / shape.outerRadius) * 0.95f : span;
  const int steps = std::max(1, static_cast<int>(std::ceil(span / maxStep)));
  for (int k = 0; k <= steps; ++k) {
    const float a = -span * 0.5f + span * static_cast<float>(k) / static_cast<float>(steps);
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
  // No rigid body until the ring breaks: static triggers cost next to nothing per physics step,
  // where hundreds of frozen bodies would be simulated every step.
  return ring;
}

}  // namespace qp

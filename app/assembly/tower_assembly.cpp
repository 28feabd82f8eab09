#include "app/assembly/tower_assembly.h"

#include <cmath>

#include "engine/physics/convex_hull_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "fx/effect_proc.h"
#include "tower/figure.h"
#include "tower/road_builder.h"
#include "tower/road_settings_file.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"

namespace qp {
namespace {

constexpr int kHullArcSteps = 4;

float PartCentreY(const RingShape& shape) { return -TowerLayout::kPartTopDrop - shape.thickness * 0.5f; }

eng::Object* MakePole(eng::Scene& scene, eng::Object* root) {
  eng::Object* pole = scene.CreateObject("pole", root);
  auto material = eng::Material::Create(eng::ShaderKind::Lit, "pole");
  material->SetColor(eng::Color(0.93f, 0.93f, 0.95f, 1));
  // Two units tall and centred, as the builder's scaling expects.
  pole->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MakeCylinder(TowerLayout::kPoleRadius, 2.0f, 32)),
                                        std::move(material));
  return pole;
}

}  // namespace

std::vector<eng::Vec3> RingPartHullPoints(const RingShape& shape) {
  std::vector<eng::Vec3> points;
  const float half = glm::radians(shape.SpanDegrees()) * 0.5f;
  const float h = shape.thickness * 0.5f;
  for (int s = 0; s <= kHullArcSteps; ++s) {
    const float a = -half + 2 * half * static_cast<float>(s) / kHullArcSteps;
    for (float r : {shape.innerRadius, shape.outerRadius})
      for (float y : {-h, h}) points.emplace_back(r * std::cos(a), y, -r * std::sin(a));
  }
  return points;
}

eng::Object* MakeRingTemplate(eng::Scene& scene, const RingShape& shape, const eng::MaterialPtr& material) {
  eng::Object* ring = scene.CreateTemplate("ring_" + shape.name);
  ring->AddComponent<Figure>()->m_numParts = shape.parts;
  ring->AddComponent<EffectProc>();

  eng::Object* part = scene.CreateObject("part", ring);
  part->GetTransform().SetLocalPosition(eng::Vec3(0, PartCentreY(shape), 0));
  part->AddComponent<FigurePart>();
  part->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(BuildRingPartMesh(shape)), material);
  auto* hull = part->AddComponent<eng::ConvexHullCollider>();
  hull->SetPoints(RingPartHullPoints(shape));
  hull->SetTrigger(true);
  // Held in place until the ring breaks; the break frees it.
  part->AddComponent<eng::RigidBody>()->SetConstraints(eng::RigidBody::kFreezeAll);
  return ring;
}

TowerScene AssembleTower(eng::Scene& scene, const std::string& contentDir, const TowerAssemblyLinks& links) {
  eng::Physics::AddLayer("KILLED");

  TowerScene t;
  t.managers = scene.CreateObject("TowerManagers");
  t.skins = t.managers->AddComponent<SkinMan>();
  t.skins->LoadSkinsFile(contentDir + "/themes.json");
  t.shapes = t.managers->AddComponent<ShapeMan>();
  t.shapes->LoadShapesFile(contentDir + "/shapes.json");
  auto ringMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ring");
  for (const RingShape& shape : t.shapes->m_shapes) t.shapes->m_list.emplace_back(MakeRingTemplate(scene, shape, ringMaterial));

  t.root = scene.CreateObject("Tower");
  t.root->GetTransform().SetLocalPosition(eng::Vec3(0, TowerLayout::kTowerRootY, -TowerLayout::kBallLineRadius));
  t.core = scene.CreateObject("core", t.root);
  t.pole = MakePole(scene, t.root);

  t.builder = t.managers->AddComponent<RoadBuilder>();
  LoadRoadSettingsFile(contentDir + "/levels.json", *t.builder);
  t.builder->m_objCore = t.core;
  t.builder->m_objCylinder = t.pole;
  t.builder->m_prefFinish = links.finishTemplate;
  t.builder->m_objFunnel = links.funnel;
  return t;
}

}  // namespace qp

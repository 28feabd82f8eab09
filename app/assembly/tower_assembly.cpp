#include "app/assembly/tower_assembly.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "tower/road_builder.h"
#include "tower/road_settings_file.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"

namespace qp {
namespace {

eng::Object* MakePole(eng::Scene& scene, eng::Object* root) {
  eng::Object* pole = scene.CreateObject("pole", root);
  auto material = eng::Material::Create(eng::ShaderKind::Lit, "pole");
  material->SetColor(eng::Color(0.93f, 0.93f, 0.95f, 1));
  // Two units tall and centred, as the builder's scaling expects. Its fluting (soft shade in
  // twelve bands round it, painted per vertex) stays true however tall the builder stretches it,
  // and reads as a carved pillar rather than a plain tube.
  eng::MeshData mesh = eng::MakeCylinder(TowerLayout::kPoleRadius, 2.0f, 48);
  mesh.colors.clear();
  for (const eng::Vec3& p : mesh.positions) {
    const float flute = 0.5f + 0.5f * std::cos(12.0f * std::atan2(p.z, p.x));
    const float shade = 1.0f - 0.09f * flute * flute;
    mesh.colors.push_back(eng::Color(shade, shade, shade, 1));
  }
  pole->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(mesh)), std::move(material));
  return pole;
}

}  // namespace

TowerScene AssembleTower(eng::Scene& scene, const std::string& contentDir, const TowerAssemblyLinks& links) {
  // Freed pieces (a broken ring's parts, a broken brick of the digging stack) meet nothing.
  const int killed = eng::Physics::AddLayer("KILLED");
  eng::Physics::SetLayerCollision(killed, eng::Physics::kDefaultLayer, false);
  eng::Physics::SetLayerCollision(killed, killed, false);

  TowerScene t;
  t.managers = scene.CreateObject("TowerManagers");
  t.skins = t.managers->AddComponent<SkinMan>();
  t.skins->LoadSkinsFile(contentDir + "/themes.json");
  t.shapes = t.managers->AddComponent<ShapeMan>();
  t.shapes->LoadShapesFile(contentDir + "/shapes.json");
  auto ringMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ring");
  for (const RingShape& shape : t.shapes->m_shapes)
    t.shapes->m_list.emplace_back(MakeRingTemplate(scene, shape, ringMaterial));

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

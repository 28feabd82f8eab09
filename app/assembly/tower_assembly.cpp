/*
 * Builds the tower's objects in one pass and returns plain pointers to them, with the managers
 * sharing one object. Data is loaded before it is used: the shapes file fills the list that the
 * ring templates are made from, and the builder gets its core and pole once both exist.
 */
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

// With a height of 2 centred on the origin, a y scale of s gives a pole 2s long: scale 5 spans -5
// to 5.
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

TowerScene AssembleTower(eng::Scene& scene, const std::string& contentDir, const TowerAssemblyLinks& links) {
  // Autoplay finds this layer by name to keep it out of its downward rays.
  eng::Physics::AddLayer("KILLED");

  TowerScene t;
  t.managers = scene.CreateObject("TowerManagers");
  t.skins = t.managers->AddComponent<SkinMan>();
  t.skins->LoadSkinsFile(contentDir + "/themes.json");
  t.shapes = t.managers->AddComponent<ShapeMan>();
  t.shapes->LoadShapesFile(contentDir + "/shapes.json");
  auto ringMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ring");
  // Templates are appended in m_shapes order, all given the same material.
  for (const RingShape& shape : t.shapes->m_shapes)
    t.shapes->m_list.emplace_back(MakeRingTemplate(scene, shape, ringMaterial));

  t.root = scene.CreateObject("Tower");
  // Moving the axis back by the ball line's radius puts that circle's +z point at world z = 0.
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

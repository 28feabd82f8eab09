/*
 * Builds the finish ring as one template out of generated meshes: a solid collider on the root,
 * the plate in the body, and a spinning glass node with three looks, each carrying its own wheel
 * of eight multipliers. Breakable parts are made in advance as hidden pieces that match the whole
 * shape, and their owners keep references to both. Angles are in degrees, with 90 pointing to +z,
 * and heights are measured from the finish's origin. BindFinish later writes the callbacks into
 * the template, so it must run before copies are taken.
 */
#include "app/assembly/finish_assembly.h"

#include <string>
#include <vector>

#include "engine/physics/convex_hull_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text_mesh_3d.h"
#include "fx/effect_proc.h"
#include "tower/finish_line.h"
#include "tower/finish_plate.h"
#include "tower/ring_template.h"
#include "tower/rotate_spin.h"
#include "tower/sector_mult.h"

namespace qp {

namespace {

constexpr float kOuter = 1.6f;
constexpr float kInner = TowerLayout::kPoleRadius;
// Half of this, 0.1, is the distance from the plate's top to its centre, which is why the height
// below subtracts it.
constexpr float kPlateThickness = 0.2f;
// The plate's top lies where a ring part's top would, so the ball lands on it as on a ring.
constexpr float kPlateY = -TowerLayout::kPartTopDrop - kPlateThickness / 2;
// Gives 45 degrees per sector. Each row of the value table needs this many entries, because
// MakeGlassLook reads one for each sector.
constexpr int kSectors = 8;
// Sector k of the multiplier wheel is centred on +z (the ball's side of the pole) after k snaps.
constexpr float kSectorSpan = 360.0f / kSectors;

const std::vector<int> kLookValues[] = {
    {2, 3, 5, 2, 3, 2, 5, 3},
    {3, 2, 5, 2, 3, 5, 2, 2},
    {5, 2, 3, 2, 5, 2, 3, 2},
};

eng::Color ValueColor(int v) {
  switch (v) {
    case 2:
      return {0.2f, 0.78f, 0.72f, 1};
    case 3:
      return {1.0f, 0.62f, 0.2f, 1};
    case 5:
      return {0.95f, 0.3f, 0.55f, 1};
    default:
      return {1.0f, 0.85f, 0.25f, 1};
  }
}

// Takes the angles before the radii, while MakeAnnularSector takes them after the thickness;
// mixing the two orders still compiles.
eng::MeshData Sector(float from, float sweep, float inner, float outer, float thickness) {
  return eng::MakeAnnularSector(inner, outer, thickness, from, sweep, 6);
}

eng::Object* Renderer(eng::Scene& scene, eng::Object* parent, const std::string& name, eng::MeshData mesh,
                      eng::MaterialPtr mat) {
  eng::Object* o = scene.CreateObject(name, parent);
  o->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(mesh)), std::move(mat));
  return o;
}

// Depth writing is off so that a pane does not hide other transparent parts drawn after it. Each
// call makes a new material, so the pane and the frame can have different opacity.
eng::MaterialPtr Glass(float alpha) {
  auto m = eng::Material::Create(eng::ShaderKind::Lit, "finish_glass");
  m->SetColor(eng::Color(0.72f, 0.9f, 1.0f, alpha));
  m->SetBlend(eng::BlendMode::Alpha);
  m->SetDepthWrite(false);
  return m;
}

// Makes the plate twice in the same place: one closed ring that is visible, and eight 45 degree
// pieces under an inactive holder. Piece 3, for example, runs from 135 to 180. They share one
// material, so a colour set on it reaches the core and the pieces alike.
void MakePlate(eng::Scene& scene, eng::Object* body, FinishLine* line) {
  eng::Object* plateObj = scene.CreateObject("plate", body);
  auto* plate = plateObj->AddComponent<FinishPlate>();
  auto mat = eng::Material::Create(eng::ShaderKind::Lit, "finish_plate");
  eng::Object* core =
      Renderer(scene, plateObj, "core", eng::MakeAnnularSector(kInner, kOuter, kPlateThickness, 0, 360, 72), mat);
  core->GetTransform().SetLocalPosition(eng::Vec3(0, kPlateY, 0));
  eng::Object* parts = scene.CreateObject("parts", plateObj);
  for (int k = 0; k < kSectors; ++k) {
    eng::Object* piece = Renderer(scene, parts, "piece" + std::to_string(k),
                                  Sector(kSectorSpan * float(k), kSectorSpan, kInner, kOuter, kPlateThickness), mat);
    piece->GetTransform().SetLocalPosition(eng::Vec3(0, kPlateY, 0));
    piece->AddComponent<EffectProc>();
  }
  parts->SetActive(false);
  plate->m_core = core;
  plate->m_parts = parts;
  line->m_finishPlate = plate;
}

void MakeMultiplier(eng::Scene& scene, eng::Object* wheel, int k, int value) {
  eng::Object* m = scene.CreateObject("x" + std::to_string(value) + "_" + std::to_string(k), wheel);
  m->GetTransform().SetLocalEulerAngles(eng::Vec3(0, -kSectorSpan * float(k), 0));
  // The shape is centred on +z and the object's own turn moves it to its place in the wheel. It
  // starts at 90 - 22.5 + 1 = 68.5 and sweeps 43 degrees, which leaves 2 degrees between
  // neighbours.
  const float from = 90 - kSectorSpan / 2 + 1, sweep = kSectorSpan - 2;
  auto mat = eng::Material::Create(eng::ShaderKind::Lit, "multiplier");
  mat->SetColor(ValueColor(value));
  eng::MeshData mesh = Sector(from, sweep, kInner + 0.1f, kOuter, 0.08f);
  auto* hull = m->AddComponent<eng::ConvexHullCollider>();
  // The collider must get the mesh before the renderer below, which moves it away. As a trigger it
  // reports the ball without stopping it.
  hull->SetMesh(mesh);
  hull->SetTrigger(true);
  m->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(mesh)), mat);
  auto* mult = m->AddComponent<SectorMult>();
  mult->m_multiply = value;

  eng::Object* label = scene.CreateObject("label", m);
  // The plate is 0.08 thick, so its top is 0.04 above its centre. At 0.05 the text floats just
  // clear of it and does not flicker.
  label->GetTransform().SetLocalPosition(eng::Vec3(0, 0.05f, 1.05f));
  label->GetTransform().SetLocalEulerAngles(eng::Vec3(90, 180, 0));  // flat, read from the camera's side
  auto* text = label->AddComponent<eng::TextMesh3D>("x" + std::to_string(value), 0.42f);
  text->SetColor(eng::Color::White());
  text->SetBold(true);
  mult->m_text = label;

  // Three pieces, each a holder with its mesh as first child (the break rescales the pair).
  eng::Object* parts = scene.CreateObject("parts", m);
  // The pieces divide the 43 degree sweep into thirds, starting at about 68.5, 82.8 and 97.2, so
  // together they cover the whole plate.
  for (int i = 0; i < 3; ++i) {
    eng::Object* piece = scene.CreateObject("piece" + std::to_string(i), parts);
    piece->AddComponent<EffectProc>();
    Renderer(scene, piece, "mesh", Sector(from + sweep * float(i) / 3, sweep / 3, kInner + 0.1f, kOuter, 0.08f), mat);
  }
  parts->SetActive(false);
  mult->m_parts = parts;
}

void MakeGlassLook(eng::Scene& scene, eng::Object* glass, int look) {
  eng::Object* o = scene.CreateObject("look" + std::to_string(look), glass);
  // The pane is 0.03 thick and centred 0.03 above the plate's top, so its underside stays 0.015
  // clear of the plate.
  const float paneY = -TowerLayout::kPartTopDrop + 0.03f;
  eng::Object* pane =
      Renderer(scene, o, "pane", eng::MakeAnnularSector(kInner, kOuter - 0.05f, 0.03f, 0, 360, 72), Glass(0.32f));
  pane->GetTransform().SetLocalPosition(eng::Vec3(0, paneY, 0));
  // Each look has its own frame: spokes, an inner ring, or both.
  auto frame = Glass(0.75f);
  eng::MeshData deco;
  if (look != 1)
    for (int k = 0; k < kSectors; ++k) {
      // Spokes are 2.4 degrees wide and centred on multiples of 45. For k = 2 that is 88.8 to
      // 91.2, in line with the middle of multiplier 0.
      eng::MeshData spoke = Sector(kSectorSpan * float(k) - 1.2f, 2.4f, kInner, kOuter - 0.05f, 0.05f);
      deco.indices.reserve(deco.indices.size() + spoke.indices.size());
      // Taken before this spoke's vertices are appended, because its indices count from zero. If
      // 40 vertices are already there, index 3 becomes 43; without the shift, later spokes would
      // reuse the first one's vertices.
      const uint32_t base = uint32_t(deco.positions.size());
      for (auto& p : spoke.positions) deco.positions.push_back(p);
      for (auto& n : spoke.normals) deco.normals.push_back(n);
      for (auto& uv : spoke.uvs) deco.uvs.push_back(uv);
      for (uint32_t i : spoke.indices) deco.indices.push_back(base + i);
    }
  if (look != 0) {
    eng::MeshData ring = eng::MakeAnnularSector(0.95f, 1.05f, 0.05f, 0, 360, 72);
    // For look 1 nothing has been added yet and the base is 0; for look 2 the ring's indices start
    // after the spokes.
    const uint32_t base = uint32_t(deco.positions.size());
    for (auto& p : ring.positions) deco.positions.push_back(p);
    for (auto& n : ring.normals) deco.normals.push_back(n);
    for (auto& uv : ring.uvs) deco.uvs.push_back(uv);
    for (uint32_t i : ring.indices) deco.indices.push_back(base + i);
  }
  eng::Object* decoObj = Renderer(scene, o, "frame", std::move(deco), frame);
  decoObj->GetTransform().SetLocalPosition(eng::Vec3(0, paneY + 0.01f, 0));
  Renderer(scene, o, "rim", eng::MakeAnnularSector(kOuter - 0.06f, kOuter + 0.04f, 0.09f, 0, 360, 72), frame)
      ->GetTransform()
      .SetLocalPosition(eng::Vec3(0, paneY, 0));

  // The wheel is a child of the look, so it turns and stops together with the glass and is shown
  // or hidden with it.
  eng::Object* wheel = scene.CreateObject("multipliers", o);
  wheel->GetTransform().SetLocalPosition(eng::Vec3(0, -kMultiplierDrop, 0));
  const auto& values = kLookValues[look % 3];
  for (int k = 0; k < kSectors; ++k) MakeMultiplier(scene, wheel, k, values[size_t(k)]);
}

eng::ParticleSystem* MakeBurst(eng::Scene& scene, eng::Object* parent, const std::string& name, int count,
                               const eng::Color& a, const eng::Color& b, bool playOnAwake) {
  eng::Object* o = scene.CreateObject(name, parent);
  auto* ps = o->AddComponent<eng::ParticleSystem>();
  auto& s = ps->Settings();
  s.looping = false;
  s.playOnAwake = playOnAwake;
  s.maxParticles = count;
  s.duration = 0.2f;
  // With no steady rate, the single burst at time 0 is the whole effect, and maxParticles equals
  // its count so that none are cut off.
  s.rateOverTime = 0;
  s.bursts = {{0, count}};
  s.lifetime = {0.6f, 1.2f};
  s.speed = {2.0f, 5.0f};
  s.size = {0.06f, 0.14f};
  s.startColorA = a;
  s.startColorB = b;
  s.gravity = eng::Vec3(0, -6, 0);
  s.shapeRadius = 0.3f;
  // Particles already in the air stay in world space and do not follow the parent when it moves.
  s.space = eng::SimulationSpace::World;
  auto mat = eng::Material::Create(eng::ShaderKind::Particle, name);
  mat->SetBlend(eng::BlendMode::Alpha);
  ps->SetMaterial(mat);
  return ps;
}

}  // namespace

eng::Object* MakeFinishTemplate(eng::Scene& scene) {
  eng::Object* root = scene.CreateTemplate("finish");
  auto* line = root->AddComponent<FinishLine>();
  auto* hull = root->AddComponent<eng::ConvexHullCollider>();
  eng::MeshData disc = eng::MakeAnnularSector(kInner, kOuter, kPlateThickness, 0, 360, 48);
  // The collider sits on the root while the visible plate is lowered by its transform, so the
  // offset goes into the vertices here. The hull is convex and therefore also closes the hole
  // around the pole.
  for (auto& p : disc.positions) p.y += kPlateY;
  hull->SetMesh(disc);

  eng::Object* body = scene.CreateObject("body", root);
  body->AddComponent<EffectProc>();
  line->m_coreObj = body;
  MakePlate(scene, body, line);

  eng::Object* glass = scene.CreateObject("glass", root);
  glass->AddComponent<RotateSpin>()->m_speed = kFinishGlassSpin;
  for (int look = 0; look < 3; ++look) MakeGlassLook(scene, glass, look);
  line->m_objGlass = glass;

  // The confetti is a separate template that plays on waking, so making a copy is enough to fire
  // it. The glass burst belongs to the finish itself and waits to be played.
  eng::Object* debris = scene.CreateTemplate("finish_debris");
  auto* confetti =
      MakeBurst(scene, debris, "confetti", 90, eng::Color(1, 0.85f, 0.2f, 1), eng::Color(0.95f, 0.3f, 0.6f, 1), true);
  confetti->GetTransform().SetLocalPosition(eng::Vec3(0, -TowerLayout::kPartTopDrop, TowerLayout::kBallLineRadius));
  confetti->Settings().size = {0.1f, 0.2f};
  confetti->Settings().speed = {3.0f, 6.5f};
  confetti->Settings().shape = eng::EmitShape::Cone;
  confetti->Settings().coneAngle = 40;
  line->m_prefParts = debris;
  auto* shards =
      MakeBurst(scene, root, "glass_burst", 80, eng::Color(0.8f, 0.95f, 1, 0.9f), eng::Color(1, 1, 1, 0.7f), false);
  shards->GetTransform().SetLocalPosition(eng::Vec3(0, -TowerLayout::kPartTopDrop, TowerLayout::kBallLineRadius));
  line->m_particlesKill = shards;
  return root;
}

// Writes to the template, so finishes copied earlier keep the callbacks they had. A null template
// is ignored.
void BindFinish(eng::Object* finishTemplate, const FinishLinks& links) {
  if (!finishTemplate) return;
  if (auto* line = finishTemplate->GetComponent<FinishLine>()) {
    line->m_onFinishFirst = links.onFinishFirst;
    line->m_onFinish = links.onFinish;
  }
  std::vector<SectorMult*> plates;
  // Inactive objects are included, so the plates are found under whichever look is hidden: three
  // looks with eight plates, 24 in total.
  finishTemplate->GetComponentsInChildren(plates, true);
  for (SectorMult* m : plates) m->m_onSplit = links.onSplit;
}

}  // namespace qp

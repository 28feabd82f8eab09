/*
 * Builds the bonus stage from generated meshes and wires its components together by reference. The
 * helpers at the top make materials, meshes, particle bursts and labels; above them, one builder
 * per part assembles the glass, the cup, and the ring, finish and gift templates. BuildBonusStage
 * runs these under a root it has first made inactive, creating a part before whatever refers to
 * it: templates before the stack, the stack before the cup, the cup before the funnel. The
 * templates are made on the scene rather than under that root, and the stack receives them as
 * prefabs. The colours come from the desc, the sizes mainly from BonusLayout.
 */
#include "bonus/bonus_stage.h"

#include <cmath>
#include <memory>
#include <string>

#include "bonus/cupp.h"
#include "bonus/digg_brick.h"
#include "bonus/digg_finish.h"
#include "bonus/digg_ring.h"
#include "bonus/funnel.h"
#include "bonus/gift_box_proc.h"
#include "bonus/stack_digg.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/convex_hull_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text_mesh_3d.h"
#include "fx/effect_proc.h"
#include "tower/rotate_spin.h"

namespace qp {
namespace {

using eng::Color;
using eng::MeshData;
using eng::Object;
using eng::Vec2;
using eng::Vec3;
using L = BonusLayout;

constexpr float kPi = 3.14159265f;

eng::MaterialPtr Lit(const Color& c) {
  auto m = eng::Material::Create(eng::ShaderKind::Lit);
  m->SetColor(c);
  return m;
}

// Depth writing is off so that the glass does not hide balls or the far wall drawn after it, and
// both sides are drawn because the camera looks through the near wall onto the inside of the far
// one.
eng::MaterialPtr Glass(const Color& c, float alpha) {
  auto m = eng::Material::Create(eng::ShaderKind::Lit);
  m->SetColor(Color{c.r, c.g, c.b, alpha});
  m->SetBlend(eng::BlendMode::Alpha);
  m->SetDoubleSided(true);
  m->SetDepthWrite(false);
  return m;
}

eng::MaterialPtr ParticleMaterial() { return eng::Material::Create(eng::ShaderKind::Particle); }

void Show(Object* o, const MeshData& mesh, const eng::MaterialPtr& material) {
  o->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(mesh), material);
}

// The side of a cone frustum around +y from radius r0 at y0 to r1 at y1, no caps.
MeshData Frustum(float r0, float y0, float r1, float y1, int segments) {
  MeshData m;
  // The normal leans by the change in radius over the change in height, which keeps it at right
  // angles to the side. The funnel gives (3.2 - 0.5) / (-2.4 - 0) = -1.125, so its outward normals
  // tip downwards. The two heights must differ, or this divides by zero.
  const float slope = (r0 - r1) / (y1 - y0);
  // One column more than there are segments: the last repeats the first one's place but with u = 1
  // instead of 0, so that the texture does not run backwards across the closing segment.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * float(i) / float(segments);
    const Vec3 dir(std::cos(a), 0, std::sin(a));
    const Vec3 n = glm::normalize(Vec3(dir.x, slope, dir.z));
    m.positions.push_back(dir * r0 + Vec3(0, y0, 0));
    m.positions.push_back(dir * r1 + Vec3(0, y1, 0));
    m.normals.push_back(n);
    m.normals.push_back(n);
    m.uvs.push_back({float(i) / float(segments), 0});
    m.uvs.push_back({float(i) / float(segments), 1});
  }
  for (uint32_t i = 0; i < uint32_t(segments); ++i) {
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    // The callers here pass the upper rim first. The triangles then run counter-clockwise seen
    // from inside, while the normals point outwards. Passing the lower rim first turns the winding
    // round but not the normals, which matters to anything that culls or collides by side.
    m.indices.insert(m.indices.end(), {a, b, c, c, b, d});
  }
  return m;
}

// Rays of light round the origin in the xy plane, facing +z: thin wedges fading outwards.
MeshData Sunburst(int rays, float length, float halfWidthDegrees) {
  MeshData m;
  for (int i = 0; i < rays; ++i) {
    const float a = 2 * kPi * float(i) / float(rays);
    // The angle is half a wedge: 14 rays at 5 degrees are 10 degrees wide and start about 25.7
    // degrees apart, leaving gaps of roughly 15.7 degrees between them.
    const float w = glm::radians(halfWidthDegrees);
    const uint32_t base = uint32_t(m.positions.size());
    m.positions.push_back(Vec3(0));
    m.positions.push_back(Vec3(std::cos(a - w), std::sin(a - w), 0) * length);
    m.positions.push_back(Vec3(std::cos(a + w), std::sin(a + w), 0) * length);
    // The fade lives in the vertex alpha, 1 at the centre and 0 at both tips, so the material has
    // to take vertex colours into account for the rays to thin out.
    m.colors.push_back(Color{1, 1, 1, 1});
    m.colors.push_back(Color{1, 1, 1, 0});
    m.colors.push_back(Color{1, 1, 1, 0});
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
  }
  m.normals.assign(m.positions.size(), Vec3(0, 0, 1));
  m.uvs.assign(m.positions.size(), eng::Vec2(0.5f));
  return m;
}

// The mesh moved so that its bounds' middle sits on the origin; returns that middle.
Vec3 CentreMesh(MeshData& m) {
  // The bounds start inside out so that the first point sets both. With no points at all the
  // middle comes out as zero and nothing moves.
  Vec3 lo(1e9f), hi(-1e9f);
  for (const Vec3& p : m.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const Vec3 mid = (lo + hi) * 0.5f;
  for (Vec3& p : m.positions) p -= mid;
  // The caller places the object at this returned middle. The geometry then stays where it was
  // generated, while scaling and turning the object work about its own centre instead of the
  // ring's axis.
  return mid;
}

eng::ParticleSystem* Burst(Object* o, int count, const Color& a, const Color& b, float speed, float size) {
  auto* ps = o->AddComponent<eng::ParticleSystem>();
  eng::ParticleSettings& s = ps->Settings();
  s.looping = false;
  // The burst waits for an explicit play; DebrisTemplate turns this back on for its copies.
  s.playOnAwake = false;
  s.rateOverTime = 0;
  s.bursts = {{0, count}};
  // The cap equals the burst, so one play fits exactly, but a second play while the first
  // particles still live may find no room.
  s.maxParticles = count;
  s.lifetime = {0.5f, 1.0f};
  s.speed = {speed * 0.5f, speed};
  s.size = {size * 0.6f, size};
  s.startColorA = a;
  s.startColorB = b;
  s.endSize = 0.3f;
  s.gravity = Vec3(0, -4, 0);
  // Particles simulate in world space, so those already in the air do not follow when the emitting
  // object moves or spins.
  s.space = eng::SimulationSpace::World;
  ps->SetMaterial(ParticleMaterial());
  return ps;
}

// A template that plays its burst as soon as it is made (debris of balls and bricks).
Object* DebrisTemplate(eng::Scene& scene, const char* name, const Color& col) {
  Object* t = scene.CreateTemplate(name);
  auto* ps = Burst(t, 14, col, Color{1, 1, 1, 1}, 3.0f, 0.16f);
  // Particles live 1 second at most, so a copy has to be kept at least that long; DiggBrick
  // destroys its copy after 1.5 seconds.
  ps->Settings().playOnAwake = true;
  return t;
}

eng::TextMesh3D* Label(Object* o, const std::string& text, float size, const Color& col) {
  auto* t = o->AddComponent<eng::TextMesh3D>(text, size);
  t->SetColor(col);
  t->SetBold(true);
  return t;
}

void BuildTubeAndFunnel(Object* root, const BonusStageDesc& desc) {
  Object* tube = root->GetScene()->CreateObject("Tube", root);
  // The tube stands from y 10 down to 0 and the cone carries on from 0 to -2.4 with the same top
  // radius, so there is no ledge at the joint for a ball to rest on. The mesh that is drawn also
  // serves as the collider in both.
  const MeshData tubeMesh = Frustum(L::kTubeRadius, L::kTubeHeight, L::kTubeRadius, 0, 32);
  Show(tube, tubeMesh, Glass(desc.funnelColor, 0.12f));
  tube->AddComponent<eng::MeshCollider>()->SetMesh(std::make_shared<MeshData>(tubeMesh));

  Object* cone = root->GetScene()->CreateObject("FunnelCone", root);
  const MeshData coneMesh = Frustum(L::kTubeRadius, 0, L::kFunnelMouth, -L::kFunnelDepth, 32);
  Show(cone, coneMesh, Glass(desc.funnelColor, 0.45f));
  cone->AddComponent<eng::MeshCollider>()->SetMesh(std::make_shared<MeshData>(coneMesh));
}

Cupp* BuildCup(eng::Scene& scene, Object* root, const BonusStageDesc& desc) {
  Object* cupObj = scene.CreateObject("Cupp", root);
  cupObj->GetTransform().SetLocalPosition(Vec3(0, L::kCupY, 0));
  // The counting volume: a trigger filling the cup.
  auto* trigger = cupObj->AddComponent<eng::BoxCollider>();
  trigger->SetTrigger(true);
  // The box is 1.36 wide and 1.04 high, centred at 0.585, so it spans heights 0.065 to 1.105. Its
  // top lies 0.195 under the rim at 1.3, which means a ball has to drop into the cup before it
  // touches the volume.
  trigger->SetSize(Vec3(L::kCupRadius * 1.6f, L::kCupHeight * 0.8f, L::kCupRadius * 1.6f));
  trigger->SetCenter(Vec3(0, L::kCupHeight * 0.45f, 0));

  // The wall and floor hang under a child of their own, so an effect that moves this child leaves
  // the trigger, the texts and the held balls still. The trigger has to stay on the cup's own
  // object, next to the Cupp component that handles its contacts.
  Object* visual = scene.CreateObject("Visual", cupObj);
  const MeshData wall = Frustum(L::kCupRadius, L::kCupHeight, L::kCupRadius * 0.8f, 0, 24);
  Show(visual, wall, [&] {
    auto m = Lit(desc.cupColor);
    m->SetDoubleSided(true);
    return m;
  }());
  visual->AddComponent<eng::MeshCollider>()->SetMesh(std::make_shared<MeshData>(wall));
  Object* bottom = scene.CreateObject("Bottom", visual);
  // The floor's radius is the wall's lower radius, 0.85 * 0.8 = 0.68, so it closes the cup. Its
  // collider is a square of side 1.36 round that disc.
  Show(bottom, eng::MakeCylinder(L::kCupRadius * 0.8f, 0.12f, 24), Lit(desc.cupColor));
  bottom->AddComponent<eng::BoxCollider>()->SetSize(Vec3(L::kCupRadius * 1.6f, 0.12f, L::kCupRadius * 1.6f));
  visual->AddComponent<EffectProc>();

  Object* point = scene.CreateObject("BallPoint", cupObj);
  point->GetTransform().SetLocalPosition(Vec3(0, L::kBallPointY, 0));
  point->GetTransform().SetLocalScale(Vec3(L::kBallPointScale));

  // The texts stand on the cup's front, turned to read from the camera on +z.
  const eng::Quat facing = eng::LookRotation(Vec3(0, 0, -1));
  Object* counter = scene.CreateObject("Counter", cupObj);
  counter->GetTransform().SetLocalPosition(Vec3(0, L::kCupHeight * 0.62f, L::kCupRadius + 0.05f));
  counter->GetTransform().SetLocalRotation(facing);
  Object* total = scene.CreateObject("Total", cupObj);
  total->GetTransform().SetLocalPosition(Vec3(0, L::kCupHeight * 0.22f, L::kCupRadius * 0.92f + 0.05f));
  total->GetTransform().SetLocalRotation(facing);
  Object* burst = scene.CreateObject("FullBurst", cupObj);
  burst->GetTransform().SetLocalPosition(Vec3(0, L::kCupHeight, 0));

  auto* cup = cupObj->AddComponent<Cupp>();
  cup->m_objVisual = visual;
  cup->m_ballPoint = point;
  // The starting texts describe an empty cup and Cupp::kCapacity as the total; the literal has to
  // follow if the capacity changes.
  cup->m_txtCounter = Label(counter, "0", 0.55f, Color{0.15f, 0.15f, 0.25f, 1});
  cup->m_txtTotal = Label(total, "10", 0.28f, Color{0.35f, 0.35f, 0.45f, 1});
  cup->m_particles = Burst(burst, 40, desc.finishColor, Color{1, 1, 1, 1}, 5.0f, 0.2f);
  cup->m_prefKillBallParts = DebrisTemplate(scene, "BallDebris", Color{1, 1, 1, 1});
  cup->GetObject()->AddComponent<EffectProc>();
  return cup;
}

Object* RingTemplate(eng::Scene& scene, Object* brickDebris) {
  Object* ring = scene.CreateTemplate("DiggRing");
  ring->AddComponent<DiggRing>();
  // With 8 bricks the sweep is 45 degrees. Brick k starts half a gap in and is one gap narrower,
  // so brick 0 covers 1 to 44 degrees and brick 1 covers 46 to 89, leaving the 2 degree gap
  // between neighbours.
  const float sweep = 360.0f / float(L::kBricksPerRing);
  // The bricks are created with one shared material, so changing its colour in place would
  // recolour the whole ring. DiggBrick reads the colour of its debris from whatever material the
  // renderer holds when the brick breaks.
  auto material = Lit(Color::White());
  for (int k = 0; k < L::kBricksPerRing; ++k) {
    MeshData mesh =
        eng::MakeAnnularSector(L::kBrickInner, L::kBrickOuter, L::kBrickHeight,
                               sweep * float(k) + L::kBrickGapDegrees * 0.5f, sweep - L::kBrickGapDegrees, 6);
    const Vec3 mid = CentreMesh(mesh);
    // Bricks must be direct children of the ring: DiggBrick looks for the DiggRing on its
    // immediate parent and skips the second-touch rule when it finds none.
    Object* brick = scene.CreateObject("Brick" + std::to_string(k), ring);
    brick->GetTransform().SetLocalPosition(mid);
    Show(brick, mesh, material);
    brick->AddComponent<eng::ConvexHullCollider>()->SetMesh(mesh);
    // DiggBrick::Break fetches this proc and uses it without a null check.
    brick->AddComponent<EffectProc>();

    // The number on the outer face, read from outside the stack.
    const float a = glm::radians(sweep * (float(k) + 0.5f));
    const Vec3 out(std::cos(a), 0, std::sin(a));
    Object* label = scene.CreateObject("Label", brick);
    // The outward point is in the ring's frame, so the brick's middle is taken off to bring it
    // into the brick's own. Height is left at 0, which is the brick's mid-height after centring.
    // The 0.02 lifts the text clear of the face. For brick 0 the direction is 22.5 degrees, the
    // middle of its arc.
    label->GetTransform().SetLocalPosition(out * (L::kBrickOuter + 0.02f) - Vec3(mid.x, 0, mid.z));
    label->GetTransform().SetLocalRotation(eng::LookRotation(-out));
    auto* db = brick->AddComponent<DiggBrick>();
    db->m_text = Label(label, "1", 0.38f, Color::White());
    db->m_prefKillParts = brickDebris;
  }
  return ring;
}

Object* FinishTemplate(eng::Scene& scene, const BonusStageDesc& desc) {
  Object* finish = scene.CreateTemplate("DiggFinish");
  const float h = 0.25f;
  // One hull on the root, beside DiggFinish, covers the whole disc. The pieces below are for show
  // and have no colliders, so moving them apart leaves the contact shape unchanged.
  finish->AddComponent<eng::ConvexHullCollider>()->SetMesh(eng::MakeCylinder(L::kFinishRadius, h, 24));
  Object* core = scene.CreateObject("Core", finish);
  auto material = Lit(desc.finishColor);
  for (int k = 0; k < L::kBricksPerRing; ++k) {
    const float sweep = 360.0f / float(L::kBricksPerRing);
    MeshData mesh = eng::MakeAnnularSector(0.02f, L::kFinishRadius, h, sweep * float(k), sweep, 6);
    const Vec3 mid = CentreMesh(mesh);
    Object* piece = scene.CreateObject("Piece" + std::to_string(k), core);
    piece->GetTransform().SetLocalPosition(mid);
    Show(piece, mesh, material);
    piece->AddComponent<EffectProc>();
  }
  Object* parts = scene.CreateObject("Burst", finish);
  auto* df = finish->AddComponent<DiggFinish>();
  df->m_core = core;
  df->m_parts = Burst(parts, 60, desc.finishColor, Color{1, 1, 1, 1}, 7.0f, 0.25f);
  return finish;
}

// A box of these half sizes round its centre, flat-shaded faces.
MeshData Cuboid(Vec3 half, Vec3 centre = Vec3(0)) {
  MeshData m;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 n = axes[a] * sign;
      // Flipping u together with the normal keeps u cross v equal to n, so the faces on the
      // negative sides wind outwards as well. Without it three of the six would be inside out.
      const Vec3 u = axes[(a + 1) % 3] * sign, v = axes[(a + 2) % 3];
      const uint32_t base = uint32_t(m.positions.size());
      for (Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
        // Corners are not shared between faces: 4 for each of 6 faces makes 24, each with its own
        // face's normal, which gives the flat shading.
        m.positions.push_back(centre + (n + u * c.x + v * c.y) * half);
        m.normals.push_back(n);
        m.uvs.push_back((c + Vec2(1)) * 0.5f);
      }
      m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  return m;
}

// Two bands of ribbon crossing over a box of these half sizes, standing a little proud of it.
MeshData RibbonCross(Vec3 half, float width) {
  // The width is a half size too, so 0.12 makes a band 0.24 wide. Standing 0.02 out at the sides
  // and 0.01 at top and bottom keeps the ribbon from flickering against the faces of the box.
  MeshData m = Cuboid({half.x + 0.02f, half.y + 0.01f, width});
  const MeshData across = Cuboid({width, half.y + 0.01f, half.z + 0.02f});
  const uint32_t base = uint32_t(m.positions.size());
  m.positions.insert(m.positions.end(), across.positions.begin(), across.positions.end());
  m.normals.insert(m.normals.end(), across.normals.begin(), across.normals.end());
  m.uvs.insert(m.uvs.end(), across.uvs.begin(), across.uvs.end());
  // The second band's indices count from its own first corner, so they are shifted past the 24
  // corners already there.
  for (uint32_t i : across.indices) m.indices.push_back(base + i);
  return m;
}

// The gift: a box in the theme's gift colour with a ribbon crossing it, and a lid (a shade
// lighter, with its own ribbon and a bow on top) that flies off as the gift opens.
Object* GiftTemplate(eng::Scene& scene, const BonusStageDesc& desc, GiftBoxProc*& proc) {
  Object* gift = scene.CreateTemplate("GiftBox");
  Object* box = scene.CreateObject("Box", gift);
  const Vec3 boxHalf(0.6f, 0.55f, 0.6f), lidHalf(0.68f, 0.13f, 0.68f);
  Show(box, Cuboid(boxHalf), Lit(desc.giftColor));
  auto ribbonMat = Lit(desc.ribbonColor);
  Show(scene.CreateObject("Ribbon", box), RibbonCross(boxHalf, 0.12f), ribbonMat);
  Object* lid = scene.CreateObject("Lid", box);
  // The lid's centre lands at 0.55 + 0.13 - 0.02 = 0.66 and its underside at 0.53, sinking 0.02
  // into the box so that no gap shows. As a child of the box it follows the box's moves, and its
  // own EffectProc lets it also move alone.
  lid->GetTransform().SetLocalPosition(Vec3(0, boxHalf.y + lidHalf.y - 0.02f, 0));
  const Color lidColor = eng::Lerp(desc.giftColor, Color::White(), 0.12f);
  Show(lid, Cuboid(lidHalf), Lit(lidColor));
  Show(scene.CreateObject("Ribbon", lid), RibbonCross(lidHalf, 0.13f), ribbonMat);
  // The bow: two loops leaning out from a knot.
  for (float side : {-1.0f, 1.0f}) {
    Object* loop = scene.CreateObject(side < 0 ? "BowL" : "BowR", lid);
    loop->GetTransform().SetLocalPosition(Vec3(side * 0.2f, lidHalf.y + 0.12f, 0));
    // The opposite signs mirror the loops, each tipped by 0.6 radians (about 34 degrees) so that
    // its outer end hangs lower than the end at the knot.
    loop->GetTransform().SetLocalRotation(eng::Quat(Vec3(0, 0, side * -0.6f)));
    loop->GetTransform().SetLocalScale(Vec3(0.24f, 0.13f, 0.12f));
    Show(loop, eng::MakeSphere(1.0f, 10, 16), ribbonMat);
  }
  Object* knot = scene.CreateObject("Knot", lid);
  knot->GetTransform().SetLocalPosition(Vec3(0, lidHalf.y + 0.08f, 0));
  knot->GetTransform().SetLocalScale(Vec3(0.09f));
  Show(knot, eng::MakeSphere(1.0f, 8, 12), ribbonMat);
  box->AddComponent<EffectProc>();
  lid->AddComponent<EffectProc>();

  // The shine is a separate template, not part of the gift, so it appears only where something
  // instantiates it. Its rays sit 0.3 back along z, which puts them behind the origin as seen from
  // the camera.
  Object* shine = scene.CreateTemplate("GiftShine");
  auto shineMat = eng::Material::Create(eng::ShaderKind::Unlit);
  shineMat->SetColor(Color{1, 0.95f, 0.6f, 0.55f});
  shineMat->SetBlend(eng::BlendMode::Additive);
  shineMat->SetDoubleSided(true);
  shineMat->SetDepthWrite(false);
  Object* shineQuad = scene.CreateObject("Rays", shine);
  shineQuad->GetTransform().SetLocalPosition(Vec3(0, 0, -0.3f));
  Show(shineQuad, Sunburst(14, 3.2f, 5.0f), shineMat);

  Object* confetti = scene.CreateObject("Confetti", gift);
  // Handed back through the reference parameter so that the caller can set notifications on the
  // template before any copy is made.
  proc = gift->AddComponent<GiftBoxProc>();
  proc->m_box = box;
  proc->m_boxTop = lid;
  proc->m_prefShine = shine;
  proc->m_openParticles = Burst(confetti, 60, desc.giftColor, desc.ribbonColor, 6.0f, 0.2f);
  return gift;
}

}  // namespace

BonusStage BuildBonusStage(eng::Scene& scene, const BonusStageDesc& desc) {
  BonusStage s;
  // Built inactive so every component wakes with its references (and the caller's links) in
  // place: the caller activates the funnel object.
  Object* root = scene.CreateObject("Funnel", desc.parent);
  // This must come before any component is added under the root. Cupp, for one, is added first and
  // gets its fields afterwards, and its links to the stack and the dropped balls come later still.
  root->SetActive(false);
  s.funnelObject = root;
  BuildTubeAndFunnel(root, desc);

  // Poured balls get a parent of their own beside the stack, so they do not turn with it.
  s.ballsDropped = scene.CreateObject("BallsDropped", root);
  Object* stackObj = scene.CreateObject("StackDigg", root);
  stackObj->GetTransform().SetLocalPosition(Vec3(0, L::kStackY, L::kStackZ));
  // One kinematic body: the spinning stack moves as one compound, not brick by brick.
  stackObj->AddComponent<eng::RigidBody>()->SetKinematic(true);
  stackObj->AddComponent<EffectProc>();
  stackObj->AddComponent<RotateSpin>()->m_speed = L::kStackSpin;

  s.ringTemplate = RingTemplate(scene, DebrisTemplate(scene, "BrickDebris", Color::White()));
  s.finishTemplate = FinishTemplate(scene, desc);
  // This call also fills s.giftBox, through its last argument.
  s.giftTemplate = GiftTemplate(scene, desc, s.giftBox);

  s.stack = stackObj->AddComponent<StackDigg>();
  s.stack->m_prefRing = s.ringTemplate;
  s.stack->m_prefFinish = s.finishTemplate;
  s.stack->m_prefGift = s.giftTemplate;
  s.stack->m_listColor = desc.stackThemes;

  s.cupp = BuildCup(scene, root, desc);
  s.cupp->m_stackDigg = s.stack;
  s.cupp->m_ballsDropped = s.ballsDropped;
  s.funnel = root->AddComponent<Funnel>();
  s.funnel->m_cupp = s.cupp;
  return s;
}

}  // namespace qp

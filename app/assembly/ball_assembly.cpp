/*
 * Builds the ball with its physics, particles and trails, fills the skin list and makes the ink
 * dot template, then returns pointers to the main pieces in a BallScene. Skins come from a batch
 * prepared earlier or, failing that, from one made on the spot. The ball's current skin and level
 * colour are handed over as functions, so Stats and SkinMan are consulted when the ball asks and
 * need not exist during assembly. The small helpers each set up one effect, and AssembleBall
 * attaches the results as children or fields of the ball.
 */
#include "app/assembly/ball_assembly.h"

#include <cmath>

#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/ball_skin_man.h"
#include "ball/ball_skin_models.h"
#include "ball/fire_look.h"
#include "base/stats.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/decal.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "engine/render/trail_renderer.h"
#include "fx/effect_proc.h"
#include "tower/inq.h"
#include "tower/skin_man.h"

namespace qp {

namespace {

// A round splat with a ragged soft edge.
eng::TexturePtr SplatTexture() {
  const int n = 64;
  std::vector<uint8_t> px(size_t(n * n * 4));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres are mapped to -1..1 around the middle: with n = 64, x = 0 gives 0.5 / 64 * 2
      // - 1 = -0.984 and x = 63 gives 0.984.
      const float dx = (float(x) + 0.5f) / float(n) * 2 - 1, dy = (float(y) + 0.5f) / float(n) * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // The rim radius swings between 0.68 and 0.92 in seven lobes. The factor must be a whole
      // number, or the two ends of atan2's range would not meet and a notch would show. The
      // outermost texel centres lie at 0.984 or more, so the border stays transparent.
      const float edge = 0.8f + 0.12f * std::sin(std::atan2(dy, dx) * 7);
      // Alpha falls from 1 to 0 over the last 0.08 inside the rim: where edge is 0.8, d = 0.76
      // gives 0.5.
      const float a = eng::Clamp01((edge - d) / 0.08f);
      uint8_t* p = &px[size_t(y * n + x) * 4];
      // Colour stays white even where alpha is 0, so smoothing between texels brings in no dark
      // fringe and a tint shows unchanged.
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(a * 255);
    }
  return eng::Texture::Create(n, n, px.data());
}

eng::MaterialPtr ParticleMaterial(eng::BlendMode blend) {
  auto m = eng::Material::Create(eng::ShaderKind::Particle, "ball_particles");
  m->SetBlend(blend);
  return m;
}

// One burst of seven with no steady rate. It does not play on waking, so whoever makes a copy has
// to start it. World space leaves the puff where the bounce happened while the ball moves on.
eng::Object* MakePuffTemplate(eng::Scene& scene) {
  eng::Object* t = scene.CreateTemplate("ball_puff");
  auto* ps = t->AddComponent<eng::ParticleSystem>();
  auto& s = ps->Settings();
  s.looping = false;
  s.playOnAwake = false;
  s.duration = 0.1f;
  s.rateOverTime = 0;
  s.bursts = {{0, 7}};
  s.lifetime = {0.25f, 0.45f};
  s.speed = {0.4f, 1.1f};
  s.size = {0.05f, 0.1f};
  s.endSize = 0.3f;
  s.gravity = eng::Vec3(0, -2, 0);
  s.space = eng::SimulationSpace::World;
  ps->SetMaterial(ParticleMaterial(eng::BlendMode::Alpha));
  return t;
}

// With loop this is the steady flame, without it a single flare. The caps leave headroom: 110
// particles a second living at most 0.55 s is about 61 alive against 160, and the burst of 40
// stays under 50.
eng::ParticleSystem* AddFire(eng::Scene& scene, eng::Object* ball, const char* name, bool loop) {
  eng::Object* o = scene.CreateObject(name, ball);
  auto* ps = o->AddComponent<eng::ParticleSystem>();
  auto& s = ps->Settings();
  s.looping = loop;
  s.playOnAwake = false;
  s.maxParticles = loop ? 160 : 50;
  s.duration = loop ? 1.0f : 0.2f;
  s.rateOverTime = loop ? 110.0f : 0.0f;
  if (!loop) s.bursts = {{0, 40}};
  s.lifetime = loop ? eng::FloatRange{0.3f, 0.55f} : eng::FloatRange{0.3f, 0.6f};
  s.speed = loop ? eng::FloatRange{0.2f, 0.7f} : eng::FloatRange{1.5f, 3.5f};
  s.size = loop ? eng::FloatRange{0.22f, 0.38f} : eng::FloatRange{0.12f, 0.25f};
  s.endSize = 0.25f;
  // Saturated and alpha-blended: additive fire washes out on the light backgrounds.
  s.startColorA = eng::Color(1.0f, 0.78f, 0.1f, 1);
  s.startColorB = eng::Color(1.0f, 0.32f, 0.02f, 1);
  s.endTint = eng::Color(0.9f, 0.12f, 0.0f, 0);
  s.gravity = eng::Vec3(0, loop ? 2.5f : 0.0f, 0);
  s.shapeRadius = 0.16f;
  s.space = eng::SimulationSpace::World;
  ps->SetMaterial(ParticleMaterial(eng::BlendMode::Alpha));
  return ps;
}

// The burning ball's trail: wider than a skin's trail and glowing from yellow to a fading red,
// so the fire reads at a glance even on the lightest background.
eng::TrailRenderer* AddFireTrail(eng::Scene& scene, eng::Object* ball) {
  auto* trail = scene.CreateObject("fire_trail", ball)->AddComponent<eng::TrailRenderer>();
  trail->SetTime(0.32f);
  // Slightly wider than the ball's diameter (2.1 radii against 2) at the head, so it shows around
  // the ball, and tapering to nothing.
  trail->SetWidth(kBallRadius * 2.1f, 0);
  trail->SetColors(eng::Color(1.0f, 0.74f, 0.16f, 0.95f), eng::Color(0.95f, 0.16f, 0.0f, 0));
  trail->SetEmitting(false);
  auto mat = eng::Material::Create(eng::ShaderKind::Unlit, "fire_trail");
  mat->SetBlend(eng::BlendMode::Alpha);
  mat->SetDepthWrite(false);
  trail->SetMaterial(mat);
  return trail;
}

int StoredSkin() { return Stats::IsInitialized() ? Stats::Instance().skin() : 0; }

// Falls back to white without themes, which also keeps GetSkin from being asked on an empty list,
// and to level 1 before Stats exists.
eng::Color LevelBallColor() {
  SkinMan* themes = SkinMan::Instance();
  if (!themes || themes->m_list.empty()) return eng::Color::White();
  const int level = Stats::IsInitialized() ? Stats::Instance().level() : 1;
  return themes->GetSkin(level).colBall;
}

}  // namespace

// The mesh starts empty because the dot has no shape of its own; the decal takes it from the
// surface it lands on. Depth writes are off so that the see-through edge does not hide what is
// drawn behind it later.
eng::Object* MakeInkDotTemplate(eng::Scene& scene) {
  eng::Object* t = scene.CreateTemplate("inq_dot");
  auto ink = eng::Material::Create(eng::ShaderKind::Unlit, "ink");
  ink->SetBlend(eng::BlendMode::Alpha);
  ink->SetDepthWrite(false);
  ink->SetTexture("_MainTex", SplatTexture());
  t->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MeshData{}), ink);
  t->AddComponent<eng::MeshDecal>();
  t->AddComponent<InqDot>();
  return t;
}

BallScene AssembleBall(eng::Scene& scene, const std::string& contentDir, eng::Object* managers, eng::Object* parent,
                       BallSkinPreparation* prepared) {
  BallScene b;
  b.skins = managers->AddComponent<BallSkinMan>();
  // Declared outside the branch because `prepared` may point into it until the loop below has
  // finished.
  std::unique_ptr<BallSkinPreparation> here;
  if (!prepared) {
    here = std::make_unique<BallSkinPreparation>(contentDir + "/ball_skins.json", 0);
    prepared = here.get();
  }
  for (BallSkinPreparation::Skin& skin : prepared->Take())
    b.skins->m_listBalls.emplace_back(BuildBallSkinTemplate(scene, skin.desc, std::move(skin.meshes)).model);

  b.ball = scene.CreateObject("Ball", parent);
  // Wired while inactive: the components wake (and the ball shows its skin) once it is complete.
  b.ball->SetActive(false);
  auto* rb = b.ball->AddComponent<eng::RigidBody>();
  rb->SetUseGravity(false);
  // The ball only ever moves up and down its line; contacts must not push or spin it.
  rb->SetConstraints(eng::RigidBody::kFreezeRotation | eng::RigidBody::kFreezePositionX |
                     eng::RigidBody::kFreezePositionZ);
  // A fast fall could otherwise carry the ball past a thin platform between two physics steps
  // without a contact.
  rb->SetContinuousCollision(true);
  auto* sphere = b.ball->AddComponent<eng::SphereCollider>();
  sphere->SetRadius(kBallRadius);
  b.ball->AddComponent<EffectProc>();
  b.mover = b.ball->AddComponent<BallMover>();
  b.body = b.ball->AddComponent<Ball>();
  b.body->m_selectedSkin = StoredSkin;
  b.body->m_levelColor = LevelBallColor;
  b.body->m_finishMaterial = eng::PhysicsMaterial{0.3f, 0.45f};
  b.body->m_particles = MakePuffTemplate(scene);
  b.body->m_partsFire = AddFire(scene, b.ball, "fire", true);
  b.body->m_partsFireStart = AddFire(scene, b.ball, "fire_start", false);
  b.ball->AddComponent<FireLook>()->m_trail = AddFireTrail(scene, b.ball);

  // The ink emitter sits at the bottom of the ball, where it touches.
  b.inkTemplate = MakeInkDotTemplate(scene);
  eng::Object* ink = scene.CreateObject("ink", b.ball);
  ink->GetTransform().SetLocalPosition(eng::Vec3(0, -kBallRadius * 0.75f, 0));
  ink->AddComponent<Inq>()->m_prefInq = b.inkTemplate;
  b.ball->SetActive(true);
  return b;
}

}  // namespace qp

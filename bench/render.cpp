// CPU cost of one rendered frame on the null device: a spinning tower of 200 rings of ten parts
// (30 in view, 170 below it and culled), two ring materials and a wall material, a pole, the
// background, a particle puff, a trail and a HUD-like overlay of 20 quads. Reports draw calls
// (target: 40 at most) and the median over repetitions.
// BM_RenderBonusFrame: a bonus-stage-like frame that takes the merging paths: six rings of
// eight different small brick meshes, each ring its own colour, 48 glyph quads of 3D labels
// (transparent, one mesh each), ten balls with trails and a HUD of panels, icons and texts
// interleaved (target: 60 calls at most).
#include <benchmark/benchmark.h>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/null_device.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/render/trail_renderer.h"

namespace {

void SubmitHud() {
  for (int i = 0; i < 20; ++i) {
    const float x = float(40 + (i % 5) * 200), y = float(60 + (i / 5) * 90);
    eng::Overlay::SubmitQuad(nullptr, {x, y}, {x + 180, y + 70}, {0, 0}, {1, 1}, eng::Color(1, 1, 1, 0.8f));
  }
}

// A scene on the null device with a portrait drawable, a camera and a background.
struct NullRig {
  NullRig(const eng::Vec3& eye, const eng::Vec3& look) {
    eng::Time::Reset();
    renderer.SetDrawableSize(1080, 1920);
    eng::Object* cam = scene.CreateObject("camera");
    cam->GetTransform().SetPosition(eye);
    cam->GetTransform().SetRotation(eng::LookRotation(look));
    cam->AddComponent<eng::Camera>();
    scene.CreateObject("background")->AddComponent<eng::Background>();
  }
  eng::Scene scene;
  eng::NullDevice device;
  eng::RenderSystem renderer{device};
};

void BM_RenderTowerFrame(benchmark::State& state) {
  NullRig rig({0, 3, -10}, {0, -0.45f, 1});
  eng::Scene& scene = rig.scene;
  eng::RenderSystem& renderer = rig.renderer;
  scene.CreateObject("sun")->AddComponent<eng::DirectionalLight>();

  auto part = eng::Mesh::Create(eng::MakeAnnularSector(0.6f, 2.0f, 0.2f, -17, 34));
  auto pole = eng::Mesh::Create(eng::MakeCylinder(0.5f, 1, 24));
  eng::MaterialPtr plain[2] = {eng::Material::Create(), eng::Material::Create()};
  auto wall = eng::Material::Create();
  eng::Object* tower = scene.CreateObject("tower");
  eng::Object* poleObj = scene.CreateObject("pole", tower);
  poleObj->GetTransform().SetLocalScale({1, 60, 1});
  poleObj->GetTransform().SetLocalPosition({0, -28, 0});
  poleObj->AddComponent<eng::MeshRenderer>(pole, eng::Material::Create());
  for (int r = 0; r < 200; ++r) {
    eng::Object* ring = scene.CreateObject("ring", tower);
    ring->GetTransform().SetLocalPosition({0, -0.28f * float(r), 0});
    for (int k = 0; k < 10; ++k) {
      eng::Object* p = scene.CreateObject("part", ring);
      p->GetTransform().SetLocalEulerAngles({0, 36.0f * float(k), 0});
      p->AddComponent<eng::MeshRenderer>(part, k == (r % 10) ? wall : plain[r % 2]);
    }
  }
  eng::Object* fx = scene.CreateObject("puff");
  auto* puff = fx->AddComponent<eng::ParticleSystem>();
  puff->Settings().rateOverTime = 60;
  auto* trail = fx->AddComponent<eng::TrailRenderer>();

  float angle = 0;
  double now = 0;
  for (auto _ : state) {
    // The tower turns every frame, so every world matrix is recomputed as in play.
    angle += 1.5f;
    tower->GetTransform().SetLocalEulerAngles({0, angle, 0});
    fx->GetTransform().SetPosition({0, 0.5f + 0.3f * std::sin(angle * 0.05f), -1.5f});
    puff->Simulate(1.0f / 60);
    now += 1.0 / 60;
    trail->Record(fx->GetTransform().Position(), now);
    SubmitHud();
    renderer.Render();
  }
  const eng::RenderStats& s = renderer.LastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["visible_parts"] = s.visibleRenderers;
  state.counters["culled_parts"] = s.culledRenderers;
}
BENCHMARK(BM_RenderTowerFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Rows of buttons: a panel, an icon and a label of glyph quads each, side by side.
void SubmitButtons(const eng::TexturePtr& panel, const eng::TexturePtr& icon, const eng::TexturePtr& atlas) {
  for (int i = 0; i < 12; ++i) {
    const float x = float(40 + (i % 4) * 250), y = float(200 + (i / 4) * 150);
    eng::Overlay::SubmitQuad(panel, {x, y}, {x + 230, y + 120}, {0, 0}, {1, 1}, eng::Color::White());
    eng::Overlay::SubmitQuad(icon, {x + 10, y + 10}, {x + 60, y + 60}, {0, 0}, {1, 1}, eng::Color::White());
    for (int g = 0; g < 6; ++g) {
      const float gx = x + 70 + 25 * float(g);
      eng::Overlay::SubmitQuad(atlas, {gx, y + 20}, {gx + 22, y + 50}, {0, 0}, {0.1f, 0.1f}, eng::Color::White());
    }
  }
}

void BM_RenderBonusFrame(benchmark::State& state) {
  NullRig rig({0, 2, -12}, {0, -0.2f, 1});
  eng::Scene& scene = rig.scene;
  eng::RenderSystem& renderer = rig.renderer;

  eng::MeshPtr bricks[8];
  for (int k = 0; k < 8; ++k)
    bricks[k] = eng::Mesh::Create(eng::MakeAnnularSector(0.6f, 1.6f, 0.4f, 45.0f * float(k) + 2, 41, 6));
  auto atlas = eng::Texture::Create(64, 64);
  auto textMaterial = eng::Material::Create(eng::ShaderKind::Text, "text3d");
  textMaterial->SetTexture("_MainTex", atlas);
  textMaterial->SetBlend(eng::BlendMode::Alpha);
  eng::Object* stack = scene.CreateObject("stack");
  for (int r = 0; r < 6; ++r) {
    auto ringMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ring");
    ringMaterial->SetColor(eng::Color(0.2f + 0.1f * float(r), 0.5f, 0.8f));
    eng::Object* ring = scene.CreateObject("ring", stack);
    ring->GetTransform().SetLocalPosition({0, -0.5f * float(r), 0});
    for (int k = 0; k < 8; ++k) {
      eng::Object* brick = scene.CreateObject("brick", ring);
      brick->AddComponent<eng::MeshRenderer>(bricks[k], ringMaterial);
      const float a = glm::radians(45.0f * float(k) + 22.5f);
      eng::Object* label = scene.CreateObject("label", brick);
      label->GetTransform().SetLocalPosition({1.65f * std::cos(a), 0, 1.65f * std::sin(a)});
      eng::MeshData glyph = eng::MakePlane(0.3f, 0.3f);
      label->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(std::move(glyph)), textMaterial);
    }
  }
  auto ball = eng::Mesh::Create(eng::MakeSphere(0.2f));
  auto ballMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ball");
  std::vector<eng::Object*> balls;
  std::vector<eng::TrailRenderer*> trails;
  for (int b = 0; b < 10; ++b) {
    eng::Object* o = scene.CreateObject("ball");
    o->AddComponent<eng::MeshRenderer>(ball, ballMaterial);
    auto trailMaterial = eng::Material::Create(eng::ShaderKind::Particle, "ball_trail");
    trailMaterial->SetColor(eng::Color(1, 0.1f * float(b), 0.5f));
    auto* trail = o->AddComponent<eng::TrailRenderer>();
    trail->SetMaterial(trailMaterial);
    balls.push_back(o);
    trails.push_back(trail);
  }
  auto panel = eng::Texture::Create(16, 16), icon = eng::Texture::Create(16, 16);

  float angle = 0;
  double now = 0;
  for (auto _ : state) {
    angle += 1.5f;
    stack->GetTransform().SetLocalEulerAngles({0, angle, 0});
    now += 1.0 / 60;
    for (size_t b = 0; b < balls.size(); ++b) {
      const float t = angle * 0.05f + float(b);
      balls[b]->GetTransform().SetPosition({1.2f * std::cos(t), 1 + 0.3f * std::sin(t * 3), 1.2f * std::sin(t)});
      trails[b]->Record(balls[b]->GetTransform().Position(), now);
    }
    SubmitButtons(panel, icon, atlas);
    renderer.Render();
  }
  const eng::RenderStats& s = renderer.LastFrameStats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["visible"] = s.visibleRenderers;
}
BENCHMARK(BM_RenderBonusFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

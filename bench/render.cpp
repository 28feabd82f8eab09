// CPU cost of one rendered frame on the null device: a spinning tower of 200 rings of ten parts
// (30 in view, 170 below it and culled), two ring materials and a wall material, a pole, the
// background, a particle puff, a trail and a HUD-like overlay of 20 quads. Reports draw calls
// (target: 40 at most) and the median over repetitions.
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
#include "engine/render/trail_renderer.h"

namespace {

void SubmitHud() {
  for (int i = 0; i < 20; ++i) {
    const float x = float(40 + (i % 5) * 200), y = float(60 + (i / 5) * 90);
    eng::Overlay::SubmitQuad(nullptr, {x, y}, {x + 180, y + 70}, {0, 0}, {1, 1}, eng::Color(1, 1, 1, 0.8f));
  }
}

void BM_RenderTowerFrame(benchmark::State& state) {
  eng::Time::Reset();
  eng::Scene scene;
  eng::NullDevice device;
  eng::RenderSystem renderer(device);
  renderer.SetDrawableSize(1080, 1920);

  eng::Object* cam = scene.CreateObject("camera");
  cam->GetTransform().SetPosition({0, 3, -10});
  cam->GetTransform().SetRotation(eng::LookRotation({0, -0.45f, 1}));
  cam->AddComponent<eng::Camera>();
  scene.CreateObject("sun")->AddComponent<eng::DirectionalLight>();
  scene.CreateObject("background")->AddComponent<eng::Background>();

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

}  // namespace

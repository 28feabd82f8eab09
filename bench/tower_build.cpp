// Cost of building a level's tower: 200 rings of the shipped ten-part shape with their parts,
// materials, colliders and bodies. "Build" times RoadBuilder::Build alone; "BuildAndStep" adds
// the next fixed step (the 30 shown rings join the physics world) and the end of the frame
// (the previous tower is destroyed), which is what a level start costs in play. As in the game,
// the core is one kinematic body: walls join its compound, plain parts its trigger group.
#include <benchmark/benchmark.h>

#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "fx/effect_proc.h"
#include "tower/ring_template.h"
#include "tower/road_builder.h"
#include "tower/shape_man.h"

namespace {

struct TowerBench {
  TowerBench() {
    eng::Time::Reset();
    eng::Random::InitState(1);
    eng::Physics::AddLayer("KILLED");
    loop.AddSystem(&world);
    loop.AddSystem(&effects);
    shapes.SetBuiltInShapes();
    const qp::RingShape& ten = shapes.m_shapes.back();
    ringTemplate = qp::MakeRingTemplate(scene, ten, eng::Material::Create(eng::ShaderKind::Lit, "ring"));
    eng::Object* tower = scene.CreateObject("tower");
    eng::Object* core = scene.CreateObject("core", tower);
    core->AddComponent<eng::RigidBody>()->SetKinematic(true);
    builder = scene.CreateObject("builder")->AddComponent<qp::RoadBuilder>();
    builder->m_objCore = core;
    builder->m_objCylinder = scene.CreateObject("pole", tower);
    builder->m_remoteInt = [](const std::string&, int def) { return def; };
    builder->m_relaxLevel = qp::RoadSettings{};
    builder->m_seetingsLoop = {qp::RoadSettings{}};
    skin.objColors = {eng::Color(1, 0, 0, 1), eng::Color(0, 0, 1, 1)};
  }
  // Level 101 is looped far past the hand-made list: 200 rings.
  int Build() { return builder->Build(101, skin, ringTemplate); }

  eng::Scene scene;
  eng::MainLoop loop{scene};
  eng::PhysicsWorld world{scene};
  qp::EffectSystem effects;
  qp::ShapeMan shapes;
  qp::Skin skin;
  eng::Object* ringTemplate = nullptr;
  qp::RoadBuilder* builder = nullptr;
};

void BM_Build(benchmark::State& state) {
  TowerBench b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.Build());
    state.PauseTiming();
    b.loop.Frame(eng::Time::kFixedDeltaTime);
    state.ResumeTiming();
  }
  state.counters["rings"] = static_cast<double>(b.builder->m_objCore->Children().size());
  state.counters["bodies"] = b.world.GetStats().bodies;
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BuildAndStep(benchmark::State& state) {
  TowerBench b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.Build());
    b.loop.Frame(eng::Time::kFixedDeltaTime);
  }
}
BENCHMARK(BM_BuildAndStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One fixed step of play with the 30-ring window in the world.
void BM_StepWithTower(benchmark::State& state) {
  TowerBench b;
  b.Build();
  b.loop.Frame(eng::Time::kFixedDeltaTime);
  for (auto _ : state) b.loop.Frame(eng::Time::kFixedDeltaTime);
  state.counters["bodies"] = b.world.GetStats().bodies;
}
BENCHMARK(BM_StepWithTower)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

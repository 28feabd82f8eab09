// A frame of the core loop with 5,000 objects that move every frame (transform writes and world
// reads through a parent chain), and instantiation of a ring-like template.
#include <benchmark/benchmark.h>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

class Spinner : public eng::Component {
  ENG_COMPONENT(Spinner)
 public:
  float m_speed = 30;
  eng::Vec3 m_last{0};
  void Update() override {
    auto& t = GetTransform();
    t.SetLocalEulerAngles({0, float(eng::Time::GameTime()) * m_speed, 0});
    m_last = t.Position();
  }
};

void BM_FrameOf5000Objects(benchmark::State& state) {
  eng::Time::Reset();
  eng::Scene scene;
  eng::MainLoop loop(scene);
  // 50 groups of 100: a parent each, so world positions go through a chain.
  for (int g = 0; g < 50; ++g) {
    eng::Object* parent = scene.CreateObject("group");
    parent->GetTransform().SetLocalPosition({0, float(g), 0});
    for (int i = 0; i < 99; ++i) {
      eng::Object* o = scene.CreateObject("part", parent);
      o->GetTransform().SetLocalPosition({float(i % 10), 0, float(i / 10)});
      o->AddComponent<Spinner>();
    }
  }
  for (auto _ : state) loop.Frame(1.0f / 60.0f);
  state.counters["objects"] = double(scene.ObjectCount());
}
BENCHMARK(BM_FrameOf5000Objects)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_InstantiateTenPartRing(benchmark::State& state) {
  eng::Time::Reset();
  eng::Scene scene;
  eng::MainLoop loop(scene);
  eng::Object* tmpl = scene.CreateTemplate("ring");
  for (int i = 0; i < 10; ++i) scene.CreateObject("part", tmpl)->AddComponent<Spinner>();
  for (auto _ : state) {
    eng::Object* copy = scene.Instantiate(tmpl);
    scene.Destroy(copy);
    loop.Frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_InstantiateTenPartRing)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

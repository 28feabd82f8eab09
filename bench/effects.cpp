// Effect runners: 1,000 objects with 10 queued effects each (10,000 in all), stepped as the
// after-update phase does. Parallel: every effect has `next` set, so all 10,000 step each
// frame. Sequential: only the head of each queue steps. Churn: short effects end and are
// queued again, so removal and same-frame starts are part of the cost.
#include "fx/effects.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kPerObject = 10;

void Queue(qp::EffectProc* proc, int k, float time, bool next) {
  switch (k % 4) {
    case 0:
      proc->AddEffect(std::make_unique<qp::FxMove>(eng::Vec3(0, 1, 0), time, next));
      break;
    case 1:
      proc->AddEffect(std::make_unique<qp::FxScale>(1.0f, 1.3f, time, next));
      break;
    case 2:
      proc->AddEffect(std::make_unique<qp::FxRotateY>(0.0f, 90.0f, time, next));
      break;
    default:
      proc->AddEffect(std::make_unique<qp::FxMoveTo>(eng::Vec3(1, 2, 3), true, time, next));
      break;
  }
}

struct World {
  eng::Scene scene;
  std::vector<qp::EffectProc*> procs;
  World(float time, bool next) {
    eng::Time::Reset();
    for (int i = 0; i < kObjects; ++i) {
      auto* proc = qp::EffectProc::GetProc(scene.CreateObject("o"));
      for (int k = 0; k < kPerObject; ++k) Queue(proc, k, time, next);
      procs.push_back(proc);
    }
  }
};

void BM_StepParallel(benchmark::State& state) {
  World world(1e6f, true);
  for (auto _ : state) {
    eng::Time::Advance(1.0f / 60.0f);
    qp::EffectProc::StepAll();
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kPerObject);
}
BENCHMARK(BM_StepParallel)->Unit(benchmark::kMicrosecond);

void BM_StepSequential(benchmark::State& state) {
  World world(1e6f, false);
  for (auto _ : state) {
    eng::Time::Advance(1.0f / 60.0f);
    qp::EffectProc::StepAll();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_StepSequential)->Unit(benchmark::kMicrosecond);

void BM_StepChurn(benchmark::State& state) {
  World world(0.05f, false);
  int k = 0;
  for (auto _ : state) {
    eng::Time::Advance(1.0f / 60.0f);
    qp::EffectProc::StepAll();
    for (qp::EffectProc* proc : world.procs)
      while (proc->EffectCount() < kPerObject) Queue(proc, ++k, 0.05f, false);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_StepChurn)->Unit(benchmark::kMicrosecond);

}  // namespace

// The bonus stage's simulation frames: a full cup of 13 balls poured onto the spinning stack
// (balls bouncing on 64 bricks in one kinematic compound, bricks breaking and falling), then the
// finish broken (every brick of every ring flies off as a dynamic body) and the gift opening.
// One iteration plays the whole stage in frames of 1/60 s (physics, updates, delayed calls,
// effects); the counters give the mean and the worst frame, which must stay under 4 ms.
// Run the Release build: bench_bonus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "base/stats.h"
#include "bonus/bonus_links.h"
#include "bonus/bonus_stage.h"
#include "bonus/cupp.h"
#include "bonus/digg_finish.h"
#include "bonus/stack_digg.h"
#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"

namespace {

void BM_BonusStage(benchmark::State& state) {
  // The store on a memory file system: its commits (fsync) would otherwise put the disk's
  // latency into the frames, and the figure is the stage's simulation.
  const std::filesystem::path shm = "/dev/shm";
  const std::string dir =
      (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) / "qp-bench-bonus";
  double worst = 0, total = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::KeyValueStore store;
    store.Open(dir + "/store.db");
    eng::ClockService clock;
    eng::RemoteConfig remote(nullptr);
    qp::Stats::Init(store, clock, remote);
    qp::Stats::Instance().cupBalls(10);
    eng::Time::Reset();
    eng::Physics::ResetLayers();
    eng::Random::InitState(3);
    {
      eng::Scene scene;
      eng::MainLoop loop(scene);
      eng::PhysicsWorld world(scene);
      qp::EffectSystem effects;
      loop.AddSystem(&world);
      loop.AddSystem(&effects);
      eng::Object* model = scene.CreateTemplate("ball");
      model->AddComponent<qp::BallSkin>();
      auto* skins = scene.CreateObject("skins")->AddComponent<qp::BallSkinMan>();
      skins->m_listBalls.emplace_back(model);
      qp::BonusStage stage = qp::BuildBonusStage(scene, {});
      stage.funnelObject->SetActive(true);
      loop.Frame(1.0f / 60);
      stage.cupp->SetWaitBalls(3);
      for (int i = 0; i < 3; ++i) {
        eng::Object* b = scene.Instantiate(model, nullptr, eng::Vec3(0, 9, 1.05f), eng::Quat(1, 0, 0, 0));
        b->AddComponent<eng::RigidBody>()->SetVelocity(eng::Vec3(float(i - 1) * 4, -2, 0));
        b->AddComponent<eng::SphereCollider>()->SetRadius(0.2f);
      }
      state.ResumeTiming();
      auto frame = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        loop.Frame(1.0f / 60);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        total += ms;
        ++frames;
      };
      for (int f = 0; f < 6 * 60; ++f) frame();  // counted and settled: the stack rises
      stage.cupp->Touch(true);
      for (int f = 0; f < 4 * 60; ++f) frame();  // the pour and the balls on the bricks
      eng::Contact c;
      c.other = scene.Instantiate(model, nullptr, eng::Vec3(0, -100, 0), eng::Quat(1, 0, 0, 0));
      stage.stack->m_objFinish->GetComponent<qp::DiggFinish>()->OnCollisionEnter(c);
      for (int f = 0; f < 4 * 60; ++f) frame();  // the burst and the gift
      state.PauseTiming();
    }
    qp::BonusLinks::Reset();
    qp::Stats::Shutdown();
    store.Close();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["frame_ms_mean"] = frames ? total / double(frames) : 0;
  state.counters["frame_ms_max"] = worst;
}
BENCHMARK(BM_BonusStage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

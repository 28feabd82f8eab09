// Progress store through Stats on a real SQLite file: property reads, committed writes, stored
// dates and timers, the day count and temporary variables.
#include "base/stats.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"

namespace {

// Gives every benchmark run an empty store in its own directory. Stats is reached through a global
// instance, so only one fixture may live at a time.
struct Fixture {
  std::string dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  Fixture() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qp-bench-stats-XXXXXX";
    dir = mkdtemp(pattern);
    store.Open(dir + "/progress.db");
    // A fixed start keeps the date independent of the day the benchmark is run.
    clock.SetStart(eng::DateTime(2026, 3, 14, 12, 0, 0));
    qp::Stats::Init(store, clock, remote);
  }
  // Order matters: Stats goes down while its store is still open, and the store closes before its
  // files are deleted.
  ~Fixture() {
    qp::Stats::Shutdown();
    store.Close();
    std::filesystem::remove_all(dir);
  }
};

void BM_ReadLevel(benchmark::State& state) {
  Fixture f;
  qp::Stats::Instance().level(12);
  // DoNotOptimize keeps the compiler from dropping a read whose result is unused.
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().level());
}
BENCHMARK(BM_ReadLevel);

void BM_ReadAbsentParam(benchmark::State& state) {
  Fixture f;
  // Nothing writes this key in the fresh store, so each call takes the fallback path and yields 0.
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().GetParamInt("shop_item_unlocked_7", 0));
}
BENCHMARK(BM_ReadAbsentParam);

void BM_WriteCoins(benchmark::State& state) {
  Fixture f;
  int v = 0;
  // The value changes each time, 1, 2, 3 and so on, so no write repeats the stored one.
  for (auto _ : state) qp::Stats::Instance().coins(++v);
}
BENCHMARK(BM_WriteCoins)->Unit(benchmark::kMicrosecond);

void BM_ParamIncInt(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().ParamIncInt("sus_play_total", 1));
}
BENCHMARK(BM_ParamIncInt)->Unit(benchmark::kMicrosecond);

void BM_GetTimer(benchmark::State& state) {
  Fixture f;
  qp::Stats::Instance().SetTimer("skn_timer_next", 3600);
  // The timer is set once outside the loop; what is timed is the HasTimer check.
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().HasTimer("skn_timer_next"));
}
BENCHMARK(BM_GetTimer);

void BM_DaysFromStart(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().DaysFromStart());
}
BENCHMARK(BM_DaysFromStart);

void BM_TempVarInt(benchmark::State& state) {
  Fixture f;
  // Set beforehand so that the loop measures finding a value, not falling back to 0.
  qp::Stats::Instance().SetTempVar("last_show_interstitial_time", 42);
  for (auto _ : state) benchmark::DoNotOptimize(qp::Stats::Instance().GetTempVarInt("last_show_interstitial_time", 0));
}
BENCHMARK(BM_TempVarInt);

}  // namespace

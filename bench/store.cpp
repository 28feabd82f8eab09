// Cost of the progress store's operations: a committed small int write (WAL; the log is synced
// by the store's worker, not by the writing thread) and a read of an existing key. Writes
// happen at game events, so the write figure is what a level end or a coin award pays.
#include "engine/services/store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class StoreFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    m_dir = std::filesystem::temp_directory_path() / ("qp-bench-store-" + std::to_string(getpid()));
    std::filesystem::remove_all(m_dir);
    m_store.Open((m_dir / "store.db").string());
    for (int i = 0; i < 40; ++i) m_store.Set("key_" + std::to_string(i), int32_t(i));
  }
  void TearDown(const benchmark::State&) override {
    m_store.Close();
    std::filesystem::remove_all(m_dir);
  }

 protected:
  std::filesystem::path m_dir;
  eng::KeyValueStore m_store;
};

BENCHMARK_DEFINE_F(StoreFixture, CommittedIntWrite)(benchmark::State& state) {
  int32_t value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m_store.Set("num_coins", value++));
}
BENCHMARK_REGISTER_F(StoreFixture, CommittedIntWrite)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_DEFINE_F(StoreFixture, IntRead)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(m_store.GetInt("key_20", 0));
}
BENCHMARK_REGISTER_F(StoreFixture, IntRead)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

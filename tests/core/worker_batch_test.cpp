/*
 * Checks that a batch runs each job index exactly once, whether the caller waits or just destroys
 * it; the counters are declared outside the batch's scope because its jobs write to them by
 * reference.
 */
#include "engine/core/worker_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(WorkerBatch, EveryJobRunsOnceWhateverTheWorkers) {
  struct Case {
    size_t jobs;
    int workers;
  };
  // The cases cover no jobs, no workers, fewer jobs than workers and the reverse.
  for (const Case c : {Case{0, 3}, Case{1, 0}, Case{7, 0}, Case{7, 1}, Case{50, 3}, Case{3, 16}}) {
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.workers << " workers");
    std::vector<std::atomic<int>> runs(c.jobs);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
      eng::WorkerBatch batch(
          c.jobs,
          [&](size_t i) {
            ++runs[i];
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
          },
          c.workers);
      batch.Wait();
      for (size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
      batch.Wait();  // a second wait runs nothing again
    }
    for (size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    if (c.workers == 0 && c.jobs > 0) {
      // Without workers the calling thread has to do the jobs itself.
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    }
    // The extra one allows for the calling thread joining in.
    EXPECT_LE(threads.size(), size_t(c.workers) + 1);
  }
}

TEST(WorkerBatch, DestroyingWithoutWaitFinishesTheJobs) {
  std::atomic<int> done{0};
  {
    eng::WorkerBatch batch(
        20,
        [&](size_t) {
          // The pause makes it likely that jobs are still open when the scope ends, so the
          // destructor has to finish them.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ++done;
        },
        2);
  }
  EXPECT_EQ(done.load(), 20);
  EXPECT_GE(eng::WorkerBatch::DefaultWorkers(), 0);
  EXPECT_LE(eng::WorkerBatch::DefaultWorkers(), 3);
}

}  // namespace

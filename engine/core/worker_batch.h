// A batch of independent start-up jobs (synthesizing sounds, generating meshes) run on a few
// worker threads while the main thread goes on. The jobs must not touch the scene, log, or
// share anything mutable: they fill their own slot of a result the owner keeps. Made and
// waited for on the main thread; Wait joins the workers and does on the caller's thread
// whatever no worker took (all of it without workers, as in the browser build).
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace eng {

class WorkerBatch {
 public:
  // Starts `workers` threads (at most one per job) on jobs 0 .. count-1.
  WorkerBatch(size_t count, std::function<void(size_t job)> run, int workers = DefaultWorkers());
  ~WorkerBatch();  // waits
  WorkerBatch(const WorkerBatch&) = delete;
  WorkerBatch& operator=(const WorkerBatch&) = delete;

  // Returns once every job has run.
  void Wait();
  // Without workers, runs jobs on the caller's thread for about `seconds` (one at least), so
  // a start taken in slices gets the work done between its slices; with workers, leaves the
  // jobs to them. True once no job is left to start.
  bool RunSome(double seconds);

  // A few threads, one core left to the main thread; 0 on a single core and in the browser
  // build, which has no threads.
  static int DefaultWorkers();

 private:
  void Drain();

  size_t m_count;
  std::function<void(size_t)> m_run;
  std::atomic<size_t> m_next{0};
  std::vector<std::thread> m_threads;
};

}  // namespace eng

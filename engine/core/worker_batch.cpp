#include "engine/core/worker_batch.h"

#include <algorithm>
#include <chrono>

namespace eng {

WorkerBatch::WorkerBatch(size_t count, std::function<void(size_t)> run, int workers)
    : m_count(count), m_run(std::move(run)) {
#ifndef __EMSCRIPTEN__
  const size_t threads = std::min(size_t(std::max(workers, 0)), count);
  for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Drain(); });
#else
  (void)workers;
#endif
}

WorkerBatch::~WorkerBatch() { Wait(); }

bool WorkerBatch::RunSome(double seconds) {
  if (!m_threads.empty()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    const size_t i = m_next++;
    if (i >= m_count) return true;
    m_run(i);
  } while (std::chrono::steady_clock::now() < end);
  return m_next >= m_count;
}

void WorkerBatch::Wait() {
  for (std::thread& t : m_threads) t.join();
  m_threads.clear();
  Drain();
}

int WorkerBatch::DefaultWorkers() {
#ifdef __EMSCRIPTEN__
  return 0;
#endif
  // Enough to take the batches off the start-up path; each more thread would only add a stack
  // and an allocator arena that stay for the rest of the run.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : int(std::min(3u, cores - 1));
}

void WorkerBatch::Drain() {
  for (size_t i = m_next++; i < m_count; i = m_next++) m_run(i);
}

}  // namespace eng

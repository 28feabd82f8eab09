/*
 * Collects posted functions in one list under a mutex, and RunPending runs them on its caller's
 * thread.
 */
#include "engine/core/main_queue.h"

#include <mutex>
#include <vector>

namespace eng {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_items;
}  // namespace

void MainQueue::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_items.push_back(std::move(work));
}

void MainQueue::RunPending() {
  std::vector<std::function<void()>> items;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Taking the whole list lets items run without the lock, so one may call Post; that work waits
    // for the next RunPending.
    items.swap(g_items);
  }
  for (auto& item : items) item();
}

size_t MainQueue::PendingCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_items.size();
}

}  // namespace eng

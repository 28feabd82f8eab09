// Hands work from worker threads (HTTP completions, service callbacks) to the main loop.
// Post() may be called from any thread; the main loop runs what was posted at the start of
// the next frame, in posting order. This is the only place of the engine that takes a lock.
#pragma once
#include <functional>

namespace eng {

class MainQueue {
 public:
  static void Post(std::function<void()> work);
  // Runs everything posted so far; called by the main loop (and by tests that drive it).
  static void RunPending();
  // Number of posted, not yet run items (for tests and shutdown).
  static size_t PendingCount();
};

}  // namespace eng

// Sequenced code as C++ coroutines: a component starts a Task and the task waits by frame,
// by game seconds, by real seconds or until a condition holds. Tasks may await other tasks.
// The scene resumes them on the main loop, after the frame's updates; a task stops when its
// component is destroyed or its object is deactivated.
//
//   eng::Task Blink() { for (;;) { Toggle(); co_await eng::WaitSeconds(0.5f); } }
//   StartTask(Blink());
#pragma once
#include <coroutine>
#include <functional>
#include <utility>

// Handing control from a finished child to its parent (symmetric transfer) needs tail calls,
// which WebAssembly has only as an opt-in that older phone browsers lack; there the child
// resumes its parent with a plain call, one stack frame deeper per nesting level.
#if defined(__wasm__) && !defined(__wasm_tail_call__)
#define ENG_TASK_SYMMETRIC_TRANSFER 0
#else
#define ENG_TASK_SYMMETRIC_TRANSFER 1
#endif

namespace eng {

// Where a running task waits; the scheduler fills and reads it.
struct TaskWait {
  enum class Kind { None, Frames, GameSeconds, RealSeconds, Until } kind = Kind::None;
  long long frame = 0;  // resume at or after this frame count
  double until = 0;     // resume at or after this time
  std::function<bool()> condition;
  std::coroutine_handle<> resume;  // the innermost suspended coroutine
};

#if !ENG_TASK_SYMMETRIC_TRANSFER
// Out of line, so the compiler cannot turn the resume into a tail call inside the coroutine.
void ResumeTaskParent(std::coroutine_handle<> parent) noexcept;
#endif

class Task {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    bool resumeParentWhenDone = false;  // without symmetric transfer: the parent is waiting
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
#if ENG_TASK_SYMMETRIC_TRANSFER
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
#else
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (h.promise().resumeParentWhenDone) ResumeTaskParent(h.promise().continuation);
      }
#endif
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : m_handle(h) {}
  Task(Task&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Destroy();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Destroy(); }

  bool Valid() const { return bool(m_handle); }
  bool Done() const { return !m_handle || m_handle.done(); }
  Handle GetHandle() const { return m_handle; }

  // Awaiting a task runs it inside the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
#if ENG_TASK_SYMMETRIC_TRANSFER
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
      child.promise().continuation = parent;
      return child;
    }
#else
    // A child that finishes at once lets the parent go on (false); one that waits resumes the
    // parent from its final suspension.
    bool await_suspend(std::coroutine_handle<> parent) noexcept {
      child.promise().continuation = parent;
      child.resume();
      if (child.done()) return false;
      child.promise().resumeParentWhenDone = true;
      return true;
    }
#endif
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const& noexcept { return {m_handle}; }

 private:
  void Destroy() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

// The wait record of the task being resumed right now (set by the scheduler).
TaskWait* CurrentTaskWait();
void SetCurrentTaskWait(TaskWait* wait);

struct WaitAwaiterBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

// Resume after n frames (1 = the next frame).
struct WaitFrames : WaitAwaiterBase {
  explicit WaitFrames(int n = 1) : frames(n) {}
  void await_suspend(std::coroutine_handle<> h) const;
  int frames;
};
// Resume after s seconds of game time (scaled).
struct WaitSeconds : WaitAwaiterBase {
  explicit WaitSeconds(float s) : seconds(s) {}
  void await_suspend(std::coroutine_handle<> h) const;
  float seconds;
};
// Resume after s seconds of real time (not scaled, runs while the game is paused).
struct WaitRealSeconds : WaitAwaiterBase {
  explicit WaitRealSeconds(float s) : seconds(s) {}
  void await_suspend(std::coroutine_handle<> h) const;
  float seconds;
};
// Resume on the first frame where the condition holds (checked once a frame).
struct WaitUntil : WaitAwaiterBase {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  void await_suspend(std::coroutine_handle<> h) const;
  std::function<bool()> condition;
};

}  // namespace eng

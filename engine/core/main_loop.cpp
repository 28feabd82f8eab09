/*
 * Runs a frame as a fixed sequence over the registered systems and the scene, timing each stage on
 * the way. Game time fills an accumulator that is spent in whole fixed steps, and the remainder
 * carries over to the next frame. Neighbouring stages share a clock reading, so no time up to
 * rendering goes uncounted.
 */
#include "engine/core/main_loop.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "engine/core/main_queue.h"
#include "engine/core/time.h"

namespace eng {

namespace {

// Seconds of CPU time of the calling thread; a negative value where there is no such clock.
double ThreadCpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
  timespec ts;
  // A failed call falls through to -1, which makes Frame report wall time instead.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#endif
  return -1;
}

}  // namespace

MainLoop::MainLoop(Scene& scene) : m_scene(scene) { s_instance = this; }

MainLoop::~MainLoop() {
  // A loop created later may hold the slot by now; it must stay registered.
  if (s_instance == this) s_instance = nullptr;
}

// Not owned, and called in the order added. Frame iterates over this vector, so changing it from a
// system's callback would invalidate the loop.
void MainLoop::AddSystem(System* system) { m_systems.push_back(system); }
void MainLoop::RemoveSystem(System* system) { std::erase(m_systems, system); }

void MainLoop::Frame(float dt, bool draw) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  m_phases = {};
  const double cpuStart = ThreadCpuSeconds();
  const auto start = Clock::now();
  Time::Advance(dt);
  MainQueue::RunPending();
  for (System* s : m_systems) s->BeginFrame();
  m_scene.RunStarts();
  auto mark = Clock::now();
  m_phases.begin = seconds(start, mark);

  // A small epsilon keeps sums of 1/60 from losing a step to rounding.
  constexpr double kEps = 1e-7;
  m_accumulator += Time::DeltaTime();
  m_lastFixedSteps = 0;
  // At normal time scale a 0.05 s frame runs two 0.02 s steps and keeps 0.01 s.
  while (m_accumulator + kEps >= Time::kFixedDeltaTime) {
    // A 0.5 s frame runs 8 steps (0.16 s) and loses the other 0.34 s.
    if (m_lastFixedSteps == kMaxFixedStepsPerFrame) {
      m_accumulator = 0;  // a long stall: drop the backlog instead of spiralling
      break;
    }
    Time::SetInFixedStep(true);
    for (System* s : m_systems) s->FixedStep(Time::kFixedDeltaTime);
    const auto stepped = Clock::now();
    m_phases.physics += seconds(mark, stepped);
    m_scene.RunFixedUpdate();
    Time::SetInFixedStep(false);
    mark = Clock::now();
    m_phases.fixed += seconds(stepped, mark);
    m_accumulator -= Time::kFixedDeltaTime;
    ++m_lastFixedSteps;
  }

  // Components added during the fixed steps get their Start before their first Update.
  m_scene.RunStarts();
  m_scene.RunUpdate();
  auto next = Clock::now();
  m_phases.update = seconds(mark, next);
  m_scene.RunDelayed();
  mark = Clock::now();
  m_phases.delayed = seconds(next, mark);
  for (System* s : m_systems) s->AfterUpdate();
  next = Clock::now();
  m_phases.after = seconds(mark, next);
  m_scene.RunLateUpdate();
  const auto beforeRender = Clock::now();
  const double cpuBeforeRender = ThreadCpuSeconds();
  m_phases.late = seconds(next, beforeRender);
  // A DrawThisFrame request overrides both switches, once.
  if ((draw && m_drawing) || m_drawOnce)
    for (System* s : m_systems) s->Render();
  m_drawOnce = false;
  const double cpuAfterRender = ThreadCpuSeconds();
  const auto afterRender = Clock::now();
  m_scene.EndFrame();
  for (System* s : m_systems) s->EndFrame();
  const auto end = Clock::now();
  const double cpuEnd = ThreadCpuSeconds();
  m_phases.end = seconds(afterRender, end);
  m_lastSimulationSeconds = seconds(start, beforeRender) + seconds(afterRender, end);
  m_lastSimulationCpuSeconds =
      cpuStart < 0 ? m_lastSimulationSeconds : (cpuBeforeRender - cpuStart) + (cpuEnd - cpuAfterRender);
}

}  // namespace eng

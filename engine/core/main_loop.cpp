#include "engine/core/main_loop.h"

#include <algorithm>
#include <chrono>

#include "engine/core/main_queue.h"
#include "engine/core/time.h"

namespace eng {

MainLoop::MainLoop(Scene& scene) : m_scene(scene) { s_instance = this; }

MainLoop::~MainLoop() {
  if (s_instance == this) s_instance = nullptr;
}

void MainLoop::AddSystem(System* system) { m_systems.push_back(system); }
void MainLoop::RemoveSystem(System* system) { std::erase(m_systems, system); }

void MainLoop::Frame(float dt) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  Time::Advance(dt);
  MainQueue::RunPending();
  for (System* s : m_systems) s->BeginFrame();
  m_scene.RunStarts();

  // A small epsilon keeps sums of 1/60 from losing a step to rounding.
  constexpr double kEps = 1e-7;
  m_accumulator += Time::DeltaTime();
  m_lastFixedSteps = 0;
  while (m_accumulator + kEps >= Time::kFixedDeltaTime) {
    if (m_lastFixedSteps == kMaxFixedStepsPerFrame) {
      m_accumulator = 0;  // a long stall: drop the backlog instead of spiralling
      break;
    }
    Time::SetInFixedStep(true);
    for (System* s : m_systems) s->FixedStep(Time::kFixedDeltaTime);
    m_scene.RunFixedUpdate();
    Time::SetInFixedStep(false);
    m_accumulator -= Time::kFixedDeltaTime;
    ++m_lastFixedSteps;
  }

  m_scene.RunStarts();
  m_scene.RunUpdate();
  m_scene.RunDelayed();
  for (System* s : m_systems) s->AfterUpdate();
  m_scene.RunLateUpdate();
  const auto beforeRender = Clock::now();
  for (System* s : m_systems) s->Render();
  const auto afterRender = Clock::now();
  m_scene.EndFrame();
  for (System* s : m_systems) s->EndFrame();
  const auto end = Clock::now();
  m_lastSimulationSeconds = std::chrono::duration<double>((beforeRender - start) + (end - afterRender)).count();
}

}  // namespace eng

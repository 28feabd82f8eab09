// The frame, in order: posted work -> input -> fixed steps of 0.02 s (physics, contact
// callbacks, fixed updates) -> updates -> delayed calls and tasks -> after-update systems
// (effect runners) -> late updates -> render -> end-of-frame destruction.
// Engine modules plug in as Systems; the app owns the loop and calls Frame once a frame.
#pragma once
#include <vector>

#include "engine/core/scene.h"

namespace eng {

class System {
 public:
  virtual ~System() = default;
  virtual void BeginFrame() {}         // input and platform events
  virtual void FixedStep(float dt) {}  // physics and its contact callbacks
  virtual void AfterUpdate() {}        // after delayed calls and tasks: effect runners
  virtual void Render() {}
  virtual void EndFrame() {}
};

class MainLoop {
 public:
  explicit MainLoop(Scene& scene);
  ~MainLoop();
  static MainLoop* Instance() { return s_instance; }

  void AddSystem(System* system);
  void RemoveSystem(System* system);

  // Runs one frame that advances real time by dt seconds (game time by dt × time scale).
  // Without draw the systems' Render is left out (frames run between two that are shown).
  void Frame(float dt, bool draw = true);

  // Frames skip their Render calls while drawing is off (a scripted run fast-forwarding to the
  // moment it looks at); DrawThisFrame draws the current frame all the same.
  void SetDrawing(bool on) { m_drawing = on; }
  bool Drawing() const { return m_drawing; }
  void DrawThisFrame() { m_drawOnce = true; }

  void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }
  int TargetFrameRate() const { return m_targetFrameRate; }
  // Fixed steps run in the last frame (0 when the frame was shorter than a step).
  int LastFixedSteps() const { return m_lastFixedSteps; }
  // Wall seconds of the last frame without its Render calls (the simulation's cost).
  double LastSimulationSeconds() const { return m_lastSimulationSeconds; }
  // Where the last frame's simulation time went, in wall seconds (for slow-frame reports).
  struct Phases {
    double begin = 0;    // posted work, systems' BeginFrame, starts
    double physics = 0;  // systems' FixedStep over all fixed steps
    double fixed = 0;    // components' FixedUpdate over all fixed steps
    double update = 0;   // starts and Update
    double delayed = 0;  // delayed calls and tasks
    double after = 0;    // systems' AfterUpdate (effect runners)
    double late = 0;     // LateUpdate
    double end = 0;      // end-of-frame destruction and systems' EndFrame
  };
  const Phases& LastPhases() const { return m_phases; }
  // CPU seconds this thread spent on the last frame's simulation: the wall figure less the time
  // the machine ran something else (the wall figure where the platform has no thread clock).
  double LastSimulationCpuSeconds() const { return m_lastSimulationCpuSeconds; }
  Scene& GetScene() { return m_scene; }

  static constexpr int kMaxFixedStepsPerFrame = 8;

 private:
  Scene& m_scene;
  bool m_drawing = true;
  bool m_drawOnce = false;
  std::vector<System*> m_systems;
  double m_accumulator = 0;
  int m_targetFrameRate = 60;
  int m_lastFixedSteps = 0;
  double m_lastSimulationSeconds = 0;
  double m_lastSimulationCpuSeconds = 0;
  Phases m_phases;
  static inline MainLoop* s_instance = nullptr;
};

}  // namespace eng

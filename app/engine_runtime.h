// The engine systems of one run: window, renderer, input, audio, physics and the platform
// services, real in a window and null in the headless harness. App creates it after the scene
// and main loop, adds its systems to the loop in frame order, and destroys it before them.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "app/options.h"
#include "app/positionless_press.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/main_loop.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/input.h"
#include "engine/platform/platform_window.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace qp {

class EngineRuntime {
 public:
  EngineRuntime() = default;
  ~EngineRuntime();
  EngineRuntime(const EngineRuntime&) = delete;
  EngineRuntime& operator=(const EngineRuntime&) = delete;

  // Opens everything and registers the systems with the loop. False with a reason when a
  // window was asked for and none could be opened.
  bool Start(const Options& options, const std::string& contentDir, eng::Scene& scene, eng::MainLoop& loop,
             std::string& error);
  // Start in steps: the device, the window (or the null backends); its GL device (a window's
  // shaders compile here) and the audio device; then the systems (input, audio, physics, the
  // UI with its fonts, the renderer) in the loop.
  bool Open(const Options& options, eng::MainLoop& loop, std::string& error);
  bool OpenDevice(std::string& error);
  void StartSystems(const std::string& contentDir, eng::Scene& scene);

  bool Headless() const { return m_headless; }
  eng::PlatformWindow& Window() { return *m_window; }
  eng::Input& GetInput() { return *m_input; }
  eng::RenderSystem& Render() { return *m_render; }
  eng::PhysicsWorld& Physics() { return *m_physics; }
  eng::AudioSystem& Audio() { return *m_audio; }
  eng::UISystem& UI() { return *m_ui; }

  // Who hears presses of the play area (a press that hit no button): true down, false up.
  void SetPlayArea(std::function<void(bool pressed)> handler) { m_playArea = std::move(handler); }

  // Windowed: hands the finished frame to the screen and follows the drawable's size.
  void Present();

 private:
  // The steps of Start.
  bool SetUpDevice(const Options& o, std::string& error);
  void SetUpUrls();
  void OpenNullBackends();
  bool OpenWindow(const Options& o, std::string& error);
  void MakeSystems(eng::Scene& scene, const std::string& contentDir);
  void RoutePresses();

  bool m_headless = true;
  eng::MainLoop* m_loop = nullptr;
  std::unique_ptr<eng::PlatformWindow> m_window;
  std::unique_ptr<eng::RenderDevice> m_device;
  std::unique_ptr<eng::RenderSystem> m_render;
  std::unique_ptr<eng::Input> m_input;
  std::unique_ptr<eng::AudioDevice> m_audioDevice;
  // The audio device being opened beside the window (on a worker, where there are threads).
  std::unique_ptr<eng::AudioDevice> m_openedAudio;
#ifndef __EMSCRIPTEN__
  std::jthread m_audioOpener;
#endif
  std::unique_ptr<eng::AudioSystem> m_audio;
  std::unique_ptr<eng::PhysicsWorld> m_physics;
  std::unique_ptr<eng::UISystem> m_ui;
  std::function<void(bool)> m_playArea;
  PositionlessPress m_positionless;
  int m_inputListener = -1;
};

}  // namespace qp

#include "app/engine_runtime.h"

#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/device_info.h"
#include "engine/platform/url_opener.h"
#include "engine/render/gl_device.h"
#include "engine/render/null_device.h"
#include "engine/render/overlay.h"

namespace qp {

EngineRuntime::~EngineRuntime() {
  if (m_input && m_inputListener >= 0) m_input->RemoveListener(m_inputListener);
  if (m_loop) {
    for (eng::System* s :
         std::initializer_list<eng::System*>{m_input.get(), m_audio.get(), m_physics.get(), m_ui.get(), m_render.get()})
      if (s) m_loop->RemoveSystem(s);
  }
  m_ui.reset();
  // The renderer's GPU objects go while the context (owned by the window) still exists.
  m_render.reset();
  m_device.reset();
  m_physics.reset();
  m_audio.reset();
  m_audioDevice.reset();
  m_input.reset();
  m_window.reset();
  eng::UrlOpener::Instance().SetObserver(nullptr);
}

bool EngineRuntime::Start(const Options& o, const std::string& contentDir, eng::Scene& scene, eng::MainLoop& loop,
                          std::string& error) {
  if (!Open(o, loop, error) || !OpenDevice(error)) return false;
  StartSystems(contentDir, scene);
  return true;
}

bool EngineRuntime::Open(const Options& o, eng::MainLoop& loop, std::string& error) {
  m_loop = &loop;
  m_headless = o.headless;
  if (!SetUpDevice(o, error)) return false;
  SetUpUrls();
  if (m_headless)
    OpenNullBackends();
  else if (!OpenWindow(o, error))
    return false;
  return true;
}

void EngineRuntime::StartSystems(const std::string& contentDir, eng::Scene& scene) {
  eng::MainLoop& loop = *m_loop;
  MakeSystems(scene, contentDir);
  RoutePresses();
  // Frame order: input first, physics in the fixed steps, the renderer last.
  loop.AddSystem(m_input.get());
  loop.AddSystem(m_audio.get());
  loop.AddSystem(m_physics.get());
  loop.AddSystem(m_ui.get());
  loop.AddSystem(m_render.get());
}

// The screen, density, model and language the game reads, from the environment and the options.
bool EngineRuntime::SetUpDevice(const Options& o, std::string& error) {
  auto& device = eng::DeviceInfo::Instance();
  device.LoadFromEnvironment();
  if (o.screenGiven) device.SetScreenSize(o.screenWidth, o.screenHeight);
  device.SetDpi(float(o.dpi));
  // A density given on the command line stays over what a window's display reports (a phone's
  // density for windowed screenshots); without one a window takes the display's.
  if (o.dpiGiven) device.ApplyOption("--dpi", std::to_string(o.dpi));
  device.SetDeviceModel(o.deviceModel);
  if (!o.lang.empty() && device.ApplyOption("--lang", o.lang, &error) == eng::DeviceInfo::OptionResult::Invalid)
    return false;
  if (!o.safeArea.empty() &&
      device.ApplyOption("--safe-area", o.safeArea, &error) == eng::DeviceInfo::OptionResult::Invalid)
    return false;
  return true;
}

void EngineRuntime::SetUpUrls() {
  auto& urls = eng::UrlOpener::Instance();
  if (m_headless) urls.SetMode(eng::UrlOpener::Mode::Record);
  urls.SetObserver([](const std::string& address, bool opened) {
    eng::Trace::Emit("url", {{"address", address}, {"opened", opened}});
  });
}

void EngineRuntime::OpenNullBackends() {
  auto& device = eng::DeviceInfo::Instance();
  m_window = eng::PlatformWindow::CreateNull(device.ScreenWidth(), device.ScreenHeight());
  m_device = std::make_unique<eng::NullDevice>();
  m_audioDevice = eng::AudioDevice::OpenNull();
}

// The window, and the audio device opened beside it (OpenDevice then makes its GL device).
bool EngineRuntime::OpenWindow(const Options& o, std::string& error) {
  eng::WindowConfig config;
  if (o.screenGiven) {
    config.width = o.screenWidth;
    config.height = o.screenHeight;
  }
  // The audio device opens on a worker while the window and its GL driver load: both mostly
  // wait on the system (the sound server, the driver's libraries). It starts once a display
  // is found: a run without one ends with its one line, before any sound device is touched.
#ifdef __EMSCRIPTEN__
  m_openedAudio = eng::AudioDevice::Open();
#else
  config.onDisplayFound = [this] {
    m_audioOpener = std::jthread([this] { m_openedAudio = eng::AudioDevice::Open(); });
  };
#endif
  // A screenshot is a file: an off-screen driver draws it as well as a screen does.
  config.offscreenAllowed = !o.screenshot.empty();
  eng::PlatformWindow::OpenError failure;
  m_window = eng::PlatformWindow::Create(config, &failure);
  if (!m_window) {
    error = failure.noDisplay
                ? "no display to show the window on (" + failure.reason +
                      "); run it on a desktop, set DISPLAY, or use --headless or ./web/serve.sh"
                : "cannot open a window with an OpenGL 3.3 context (" + failure.reason + "); try --headless";
    return false;
  }
  return true;
}

bool EngineRuntime::OpenDevice(std::string& error) {
  if (m_headless || m_device) return true;
  auto gl = std::make_unique<eng::GlDevice>();
  if (!gl->Ok()) {
    error = "the OpenGL context lacks what the renderer needs (see the log line above)";
    return false;
  }
  m_device = std::move(gl);
#ifndef __EMSCRIPTEN__
  if (m_audioOpener.joinable()) m_audioOpener.join();
#endif
  m_audioDevice = m_openedAudio ? std::move(m_openedAudio) : eng::AudioDevice::Open();
  eng::DeviceInfo::Instance().ReportWindowSize(m_window->DrawableWidth(), m_window->DrawableHeight());
  return true;
}

void EngineRuntime::MakeSystems(eng::Scene& scene, const std::string& contentDir) {
  m_input = std::make_unique<eng::Input>();
  m_input->SetWindow(m_window.get());
  m_audio = std::make_unique<eng::AudioSystem>(*m_audioDevice);
  m_physics = std::make_unique<eng::PhysicsWorld>(scene);
  m_render = std::make_unique<eng::RenderSystem>(*m_device);
  m_render->SetDrawableSize(m_window->DrawableWidth(), m_window->DrawableHeight());
  eng::Overlay::SetDrawableSize({float(m_window->DrawableWidth()), float(m_window->DrawableHeight())});
  m_ui = std::make_unique<eng::UISystem>(contentDir + "/fonts.json");
  m_ui->SetScreenSize({float(m_window->DrawableWidth()), float(m_window->DrawableHeight())});
  m_ui->SetSafeAreaSource([] { return eng::DeviceInfo::Instance().SafeArea(); });
}

void EngineRuntime::RoutePresses() {
  // A press with a position goes through the UI's hit test first: a button takes it, anything
  // else is the play area. The space bar and the harness's press have no position: they press
  // an open point of the play area, or nothing while the game is covered.
  m_ui->SetPlayAreaHandler([this](const eng::UIPointerEvent& e) {
    if (e.phase != eng::UIPointerPhase::Down && e.phase != eng::UIPointerPhase::Up) return;
    if (m_playArea) m_playArea(e.phase == eng::UIPointerPhase::Down);
  });
  m_inputListener = m_input->AddListener([this](const eng::PressEvent& e) {
    if (e.type == eng::PressEvent::Type::Move) return;
    const bool down = e.type == eng::PressEvent::Type::Down;
    if (!e.hasPosition) {
      m_positionless.Route(*m_ui, down);
    } else if (down) {
      m_ui->PointerDown(e.position.x, e.position.y);
    } else {
      m_ui->PointerUp(e.position.x, e.position.y);
    }
  });
}

void EngineRuntime::Present() {
  if (m_headless) return;
  m_window->SwapBuffers();
  if (m_window->DrawableWidth() != m_render->DrawableWidth() ||
      m_window->DrawableHeight() != m_render->DrawableHeight()) {
    m_render->SetDrawableSize(m_window->DrawableWidth(), m_window->DrawableHeight());
    m_ui->SetScreenSize({float(m_window->DrawableWidth()), float(m_window->DrawableHeight())});
    eng::DeviceInfo::Instance().ReportWindowSize(m_window->DrawableWidth(), m_window->DrawableHeight());
  }
}

}  // namespace qp

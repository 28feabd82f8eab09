/*
 * Opens an SDL window with a GL context and keeps its size, density and state up to date. Create
 * runs Open, which starts video, sets the GL attributes, then makes the window, the context and
 * the first size report. Afterwards PumpEvents drains SDL's queue each frame, handling window and
 * app events here and passing the others to the translator. Size changes go through UpdateSizes,
 * which keeps the translator and DeviceInfo in step with the window.
 */
#include <SDL.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/device_info.h"
#include "engine/platform/input.h"
#include "engine/platform/platform_window.h"
#include "engine/platform/sdl_input.h"

namespace eng {
namespace {

// SDL's video drivers that draw nowhere a person can see. SDL takes the first of its drivers
// that starts, and these start anywhere: without a display server it lands on one of them.
bool DrawsOffScreen(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, name) == 0) return true;
  return false;
}

// Whether SDL_VIDEODRIVER names this driver: then it was chosen, not fallen back to.
bool AskedFor(const char* driver) {
  // The hint may be a comma-separated list. For "x11,offscreen" and the driver "offscreen", the
  // first part has 3 characters and fails the length test, then the second has 9 and matches.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hint) return false;
  const size_t length = std::strlen(driver);
  for (const char* p = hint; *p;) {
    const char* end = std::strchr(p, ',');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    // Equal lengths are required, or a part such as "off" would match as a prefix.
    if (n == length && SDL_strncasecmp(p, driver, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

// Members are filled step by step in Open, so the object may be destroyed after a failure at any
// stage.
class SdlWindow final : public PlatformWindow {
 public:
  // Takes down in reverse order of creation: the context needs its window, and the window needs
  // the video subsystem. Each step runs only if Open got that far.
  ~SdlWindow() override {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // False with the reason in `error`; `error.noDisplay` when there is no screen to show it on.
  bool Open(const WindowConfig& config, PlatformWindow::OpenError& error) {
    // Touches arrive as touches; the made-up mouse twins are dropped by the translator.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Any failure to start video is reported as having no display.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return NoDisplay(error, std::string("SDL video: ") + SDL_GetError());
    // Set only after success, so the destructor's quit matches exactly one init.
    m_videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // An off-screen driver is refused only when it is a silent fallback: neither allowed by the
    // config nor named in the hint.
    if (driver && DrawsOffScreen(driver) && !config.offscreenAllowed && !AskedFor(driver))
      return NoDisplay(error,
                       std::string("SDL found no display server and fell back to its ") + driver + " video driver");
    if (config.onDisplayFound) config.onDisplayFound();

    // GL attributes are global to SDL and are read when the window and context are created, so old
    // values are cleared first and all of these are set before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    if (config.gles) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      // macOS gives a core profile only to forward-compatible contexts.
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // With 0 samples the reset defaults stand, which means no multisampling.
    if (config.msaaSamples > 0) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.msaaSamples);
    }
    m_gles = config.gles;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    m_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
    if (!m_window) return Fail(error, "the window");
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) return Fail(error, config.gles ? "an OpenGL ES 3.0 context" : "an OpenGL 3.3 core context");
    SDL_GL_MakeCurrent(m_window, m_context);
    // The swap interval applies to the current context, so this follows MakeCurrent.
    SetVsync(config.vsync);

    float ddpi = 0;
    // Only the diagonal density is asked for. If SDL can't tell, m_dpi stays at 96, and that is
    // what gets reported.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(m_window), &ddpi, nullptr, nullptr) == 0) m_dpi = ddpi;
    DeviceInfo::Instance().ReportDpi(m_dpi);
    // Done once by hand, so that sizes and input scale are right before any resize event arrives.
    UpdateSizes();
    return true;
  }

  bool IsNull() const override { return false; }
  bool IsGles() const override { return m_gles; }
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  int DrawableWidth() const override { return m_drawableWidth; }
  int DrawableHeight() const override { return m_drawableHeight; }
  float Dpi() const override { return m_dpi; }

  void SetVsync(bool on) override {
    // A failure to turn vsync off is not logged.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
      LogWarning("platform", std::string("vsync is not available: ") + SDL_GetError());
  }

  void SwapBuffers() override { SDL_GL_SwapWindow(m_window); }

  void PumpEvents(Input& input) override {
    SDL_Event e;
    // Empties the whole queue, so no event waits for a later frame.
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        // Only sets a flag; the window stays open until its owner acts on QuitRequested().
        m_quitRequested = true;
      } else if (e.type == SDL_WINDOWEVENT) {
        OnWindowEvent(e.window);
      } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
        m_minimised = true;
      } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
        m_minimised = false;
      } else {
        // The result is unused: events the translator doesn't know are dropped.
        m_translator.Translate(e, input);
      }
    }
  }

 private:
  static bool Fail(PlatformWindow::OpenError& error, const char* what) {
    // SDL's error text is copied now, before the destructor makes further SDL calls.
    error.reason = std::string("could not create ") + what + ": " + SDL_GetError();
    return false;
  }
  static bool NoDisplay(PlatformWindow::OpenError& error, std::string reason) {
    error.noDisplay = true;
    error.reason = std::move(reason);
    return false;
  }

  void OnWindowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        m_minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_MAXIMIZED:
        m_minimised = false;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      // One resize by the user can send both events; the second run just reads the same sizes
      // again.
      case SDL_WINDOWEVENT_RESIZED:
        UpdateSizes();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        m_quitRequested = true;
        break;
      default:
        break;
    }
  }

  void UpdateSizes() {
    // Window units and pixels are read together, because the translator needs their ratio: 540
    // units over 1080 pixels scales the mouse by 2.
    SDL_GetWindowSize(m_window, &m_width, &m_height);
    SDL_GL_GetDrawableSize(m_window, &m_drawableWidth, &m_drawableHeight);
    m_translator.SetSizes(m_width, m_height, m_drawableWidth, m_drawableHeight);
    // DeviceInfo gets pixels, not window units, and ignores them if --screen has fixed the size.
    DeviceInfo::Instance().ReportWindowSize(m_drawableWidth, m_drawableHeight);
  }

  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  bool m_videoStarted = false;
  bool m_gles = false;
  int m_width = 0, m_height = 0;
  int m_drawableWidth = 0, m_drawableHeight = 0;
  float m_dpi = 96;
  SdlInputTranslator m_translator;
};

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::Create(const WindowConfig& config, OpenError* error) {
  auto window = std::make_unique<SdlWindow>();
  OpenError failure;
  // On failure the unique_ptr destroys the half-opened window on return, releasing whatever Open
  // had created.
  if (window->Open(config, failure)) return window;
  if (error)
    *error = std::move(failure);  // the caller reports it, with what to do about it
  else
    LogWarning("platform", failure.reason);
  return nullptr;
}

}  // namespace eng

// The game's window and GL context: a portrait, resizable, high-DPI aware SDL window with an
// OpenGL 3.3 core (or OpenGL ES 3.0) context, or the null window of headless runs that has
// only a size. The app creates one at start-up and keeps it for the run; Input asks it to
// pump platform events each frame. While minimised the app skips its updates.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Input;

struct WindowConfig {
  std::string title = "Quarry Pop";
  int width = 540;  // in window units; the drawable may have more pixels on a high-DPI screen
  int height = 960;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool gles = false;  // an OpenGL ES 3.0 context instead of OpenGL 3.3 core
  int msaaSamples = 0;
  // An off-screen or dummy video driver will do (a run that only writes pictures to files).
  // Otherwise SDL falling back to one, when it reaches no display server, is no display.
  bool offscreenAllowed = false;
  // Called once the display is known, before the window and its GL driver load (the slow part):
  // work to overlap with them, that is not worth starting without a display.
  std::function<void()> onDisplayFound;
};

class PlatformWindow {
 public:
  struct OpenError {
    bool noDisplay = false;  // no screen a person can see: no display server, or only an off-screen driver
    std::string reason;      // one line
  };
  // An SDL window; null when there is no display or no GL context. The reason goes to `error`
  // (the caller reports it, with what to do about it) or, without one, to one log line.
  static std::unique_ptr<PlatformWindow> Create(const WindowConfig& config, OpenError* error = nullptr);
  // No SDL at all: a "screen" of that many pixels.
  static std::unique_ptr<PlatformWindow> CreateNull(int widthPixels, int heightPixels);

  virtual ~PlatformWindow() = default;

  virtual bool IsNull() const = 0;
  virtual bool IsGles() const = 0;
  virtual int Width() const = 0;  // window units
  virtual int Height() const = 0;
  virtual int DrawableWidth() const = 0;  // pixels
  virtual int DrawableHeight() const = 0;
  virtual float Dpi() const = 0;
  virtual void SetVsync(bool on) = 0;
  virtual void SwapBuffers() = 0;
  // Takes the platform's pending events: window changes are kept here, the rest go to input.
  virtual void PumpEvents(Input& input) = 0;

  bool IsMinimised() const { return m_minimised; }
  bool QuitRequested() const { return m_quitRequested; }
  void RequestQuit() { m_quitRequested = true; }

 protected:
  bool m_minimised = false;
  bool m_quitRequested = false;
};

// The headless window: no events of its own; tests and the harness change it by hand.
class NullWindow final : public PlatformWindow {
 public:
  NullWindow(int widthPixels, int heightPixels);

  bool IsNull() const override { return true; }
  bool IsGles() const override { return false; }
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  int DrawableWidth() const override { return m_width; }
  int DrawableHeight() const override { return m_height; }
  float Dpi() const override { return 0; }
  void SetVsync(bool) override {}
  void SwapBuffers() override {}
  void PumpEvents(Input&) override {}

  void Resize(int widthPixels, int heightPixels);
  void SetMinimised(bool minimised) { m_minimised = minimised; }

 private:
  int m_width;
  int m_height;
};

}  // namespace eng

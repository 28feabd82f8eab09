// The browser's window: the page's <canvas id="canvas"> with a WebGL2 (OpenGL ES 3.0) context,
// sized in device pixels so drawing stays sharp on dense screens, and its touch, mouse, key,
// resize and visibility events through Emscripten's html5 API. The page lays the canvas out
// (web/shell.html); this follows its CSS size. The browser presents a frame by itself when the
// animation-frame callback returns, so SwapBuffers and vsync have nothing to do.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/browser_input.h"
#include "engine/platform/device_info.h"
#include "engine/platform/input.h"
#include "engine/platform/platform_window.h"

// Where the canvas's top-left corner is in the page's client coordinates, in CSS pixels.
EM_JS(double, qp_canvas_left, (), { return document.getElementById("canvas").getBoundingClientRect().left; });
EM_JS(double, qp_canvas_top, (), { return document.getElementById("canvas").getBoundingClientRect().top; });
// The page's safe-area insets in CSS pixels (top, right, bottom, left: CSS env(safe-area-inset-*),
// which web/shell.html keeps in Module.qpSafeArea with a count of its changes).
EM_JS(int, qp_safe_area_changes, (), { return Module["qpSafeArea"] ? Module["qpSafeArea"].changes : 0; });
EM_JS(double, qp_safe_area_inset, (int side), { return Module["qpSafeArea"] ? Module["qpSafeArea"].insets[side] : 0; });

namespace eng {
namespace {

constexpr const char* kCanvas = "#canvas";
// Android's density scale: one CSS pixel at ratio 1 is one "mdpi" pixel of 160 dpi.
constexpr float kDpiPerPixelRatio = 160.0f;

class WebWindow final : public PlatformWindow {
 public:
  ~WebWindow() override {
    emscripten_html5_remove_all_event_listeners();
    if (m_context > 0) emscripten_webgl_destroy_context(m_context);
  }

  bool Open(const WindowConfig& config) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // RGBA like the renderer's offscreen targets: WebGL2 blits a multisampled target to the
    // canvas only when the two formats match. The renderer clears alpha to one.
    attrs.alpha = EM_TRUE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_TRUE;
    attrs.antialias = config.msaaSamples > 0 ? EM_TRUE : EM_FALSE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attrs.enableExtensionsByDefault = EM_TRUE;
    m_context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (m_context <= 0) {
      LogWarning("platform", "the browser gave no WebGL2 context (error " + std::to_string(m_context) + ")");
      return false;
    }
    emscripten_webgl_make_context_current(m_context);
    UpdateSizes();
    Listen();
    return true;
  }

  bool IsNull() const override { return false; }
  bool IsGles() const override { return true; }
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  int DrawableWidth() const override { return m_drawableWidth; }
  int DrawableHeight() const override { return m_drawableHeight; }
  float Dpi() const override { return m_dpi; }
  void SetVsync(bool) override {}
  void SwapBuffers() override {}

  // The browser delivers events between frames, straight to the callbacks below; they feed
  // Input, which keeps them for the next frame. Here only the size is brought up to date.
  void PumpEvents(Input& input) override {
    m_input = &input;
    if (m_sizeChanged) UpdateSizes();
    if (qp_safe_area_changes() != m_safeAreaChanges) UpdateSafeArea();
  }

 private:
  void Listen() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebWindow::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebWindow::OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebWindow::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebWindow::OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebWindow::OnMouse);
    // Up and moves on the whole page, so a press that slides off the canvas still ends.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &WebWindow::OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &WebWindow::OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebWindow::OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebWindow::OnKey);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebWindow::OnResize);
    emscripten_set_orientationchange_callback(this, EM_TRUE, &WebWindow::OnOrientation);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebWindow::OnVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, &WebWindow::OnContextLost);
  }

  void UpdateSizes() {
    m_sizeChanged = false;
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    cssWidth = std::max(1.0, cssWidth);
    cssHeight = std::max(1.0, cssHeight);
    const double ratio = std::max(0.5, emscripten_get_device_pixel_ratio());
    m_width = int(std::lround(cssWidth));
    m_height = int(std::lround(cssHeight));
    m_drawableWidth = std::max(1, int(std::lround(cssWidth * ratio)));
    m_drawableHeight = std::max(1, int(std::lround(cssHeight * ratio)));
    emscripten_set_canvas_element_size(kCanvas, m_drawableWidth, m_drawableHeight);
    m_dpi = float(ratio) * kDpiPerPixelRatio;
    m_left = qp_canvas_left();
    m_top = qp_canvas_top();
    m_pixelsPerCss = {float(m_drawableWidth / cssWidth), float(m_drawableHeight / cssHeight)};
    m_translator.SetScale(m_pixelsPerCss.x, m_pixelsPerCss.y);
    DeviceInfo::Instance().ReportWindowSize(m_drawableWidth, m_drawableHeight);
    DeviceInfo::Instance().ReportDpi(m_dpi);
    UpdateSafeArea();
  }

  // The insets in drawable pixels; they count over the canvas, which fills the page.
  void UpdateSafeArea() {
    m_safeAreaChanges = qp_safe_area_changes();
    const float sx = m_pixelsPerCss.x, sy = m_pixelsPerCss.y;
    DeviceInfo::Instance().ReportSafeArea({float(qp_safe_area_inset(0)) * sy, float(qp_safe_area_inset(1)) * sx,
                                           float(qp_safe_area_inset(2)) * sy, float(qp_safe_area_inset(3)) * sx});
  }

  // Client coordinates to the canvas's own CSS pixels.
  float X(long clientX) const { return float(double(clientX) - m_left); }
  float Y(long clientY) const { return float(double(clientY) - m_top); }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* self = static_cast<WebWindow*>(user);
    if (!self->m_input) return EM_TRUE;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const float x = self->X(t.clientX), y = self->Y(t.clientY);
      switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
          self->m_translator.TouchStart(t.identifier, x, y, *self->m_input);
          break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
          self->m_translator.TouchMove(t.identifier, x, y, *self->m_input);
          break;
        default:
          self->m_translator.TouchEnd(t.identifier, x, y, *self->m_input);
          break;
      }
    }
    // Handled: no scrolling, no zoom, and no mouse events made up from the touch.
    return EM_TRUE;
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebWindow*>(user);
    if (!self->m_input) return EM_FALSE;
    const float x = self->X(e->clientX), y = self->Y(e->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      self->m_translator.MouseMove(x, y, *self->m_input);
      return EM_FALSE;
    }
    self->m_translator.MouseButton(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, x, y, *self->m_input);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebWindow*>(user);
    if (!self->m_input) return EM_FALSE;
    return self->m_translator.KeyEvent(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, *self->m_input) ? EM_TRUE
                                                                                                             : EM_FALSE;
  }

  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    static_cast<WebWindow*>(user)->m_sizeChanged = true;
    return EM_FALSE;
  }

  static EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
    static_cast<WebWindow*>(user)->m_sizeChanged = true;
    return EM_FALSE;
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<WebWindow*>(user)->m_minimised = e->hidden != 0;
    return EM_FALSE;
  }

  static EM_BOOL OnContextLost(int, const void*, void*) {
    LogWarning("platform", "the browser took the WebGL context away; reload the page to draw again");
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE m_context = 0;
  Input* m_input = nullptr;
  BrowserInputTranslator m_translator;
  bool m_sizeChanged = false;
  int m_width = 1, m_height = 1;
  int m_drawableWidth = 1, m_drawableHeight = 1;
  float m_dpi = kDpiPerPixelRatio;
  double m_left = 0, m_top = 0;
  int m_safeAreaChanges = -1;
  Vec2 m_pixelsPerCss{1, 1};
};

}  // namespace

std::unique_ptr<PlatformWindow> PlatformWindow::Create(const WindowConfig& config, OpenError* error) {
  auto window = std::make_unique<WebWindow>();
  if (!window->Open(config)) {
    if (error) error->reason = "the page's canvas gave no WebGL 2 context";
    return nullptr;
  }
  return window;
}

}  // namespace eng

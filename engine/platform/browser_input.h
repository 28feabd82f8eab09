// Turns the browser's pointer and key events into Input's presses, moves and keys, in drawable
// pixels: the primary mouse button, the first finger down (later fingers are ignored until it
// lifts or is cancelled), the space bar and the debug keys by their KeyboardEvent.code.
// Positions arrive in CSS pixels of the canvas and are scaled by its pixel ratio. Owned by the
// browser window; plain C++ (no browser headers) so native tests feed it made-up events.
#pragma once
#include <string_view>

#include "engine/platform/input.h"

namespace eng {

class BrowserInputTranslator {
 public:
  // Drawable pixels per CSS pixel (the device pixel ratio, after rounding the canvas size).
  void SetScale(float scaleX, float scaleY);

  // One changed touch point of a touchstart / touchmove / touchend / touchcancel.
  void TouchStart(long id, float cssX, float cssY, Input& input);
  void TouchMove(long id, float cssX, float cssY, Input& input);
  void TouchEnd(long id, float cssX, float cssY, Input& input);  // also a cancelled touch

  // button: MouseEvent.button (0 is the primary one; the others are ignored).
  void MouseButton(int button, bool down, float cssX, float cssY, Input& input);
  void MouseMove(float cssX, float cssY, Input& input);

  // code: KeyboardEvent.code ("Space", "KeyW"). True when the key is one of ours, so the page
  // keeps the browser from acting on it (the space bar would scroll).
  bool KeyEvent(std::string_view code, bool down, bool repeat, Input& input);

 private:
  Vec2 ToPixels(float cssX, float cssY) const { return {cssX * m_scaleX, cssY * m_scaleY}; }

  float m_scaleX = 1, m_scaleY = 1;
  bool m_fingerDown = false;
  long m_finger = 0;
};

}  // namespace eng

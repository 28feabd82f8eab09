// Turns SDL's input events into Input's presses, moves and keys, in drawable pixels: the left
// mouse button, the first finger down (later fingers are ignored until it lifts), the space
// bar and the debug keys. Mouse events SDL makes up from touches are dropped, so a tap counts
// once. Owned by the SDL window; a plain object so tests can feed it made-up events.
#pragma once
#include <SDL.h>

#include "engine/platform/input.h"

namespace eng {

class SdlInputTranslator {
 public:
  // Window units to drawable pixels (differ on high-DPI screens).
  void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // True when the event was an input event (consumed).
  bool Translate(const SDL_Event& event, Input& input);

 private:
  Vec2 FromWindow(int x, int y) const;
  Vec2 FromTouch(float x, float y) const;

  float m_scaleX = 1, m_scaleY = 1;
  int m_drawableWidth = 1, m_drawableHeight = 1;
  bool m_fingerDown = false;
  SDL_FingerID m_finger = 0;
};

}  // namespace eng

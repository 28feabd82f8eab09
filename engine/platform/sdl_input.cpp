/*
 * Translates one SDL event at a time into calls on Input. Mouse positions come in window units and
 * are multiplied by the drawable-to-window ratio, while touches come as fractions of the window
 * and are multiplied by the drawable size. SetSizes supplies both, so it must be called before
 * positions are right and again after each resize.
 */
#include "engine/platform/sdl_input.h"

#include <optional>

namespace eng {
namespace {

std::optional<Key> KeyFor(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_W:
      return Key::W;
    case SDL_SCANCODE_A:
      return Key::A;
    case SDL_SCANCODE_S:
      return Key::S;
    case SDL_SCANCODE_D:
      return Key::D;
    case SDL_SCANCODE_Q:
      return Key::Q;
    case SDL_SCANCODE_E:
      return Key::E;
    case SDL_SCANCODE_R:
      return Key::R;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_ESCAPE:
    // The Android back button acts as Escape.
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;
    default:
      return std::nullopt;
  }
}

}  // namespace

void SdlInputTranslator::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // A size of zero keeps the last good scale and avoids a division by zero.
  if (windowWidth <= 0 || windowHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
  // A 540 wide window with 1080 drawable pixels gives a scale of 2, so x = 100 becomes 200.
  m_scaleX = float(drawableWidth) / float(windowWidth);
  m_scaleY = float(drawableHeight) / float(windowHeight);
  m_drawableWidth = drawableWidth;
  m_drawableHeight = drawableHeight;
}

Vec2 SdlInputTranslator::FromWindow(int x, int y) const { return {float(x) * m_scaleX, float(y) * m_scaleY}; }

Vec2 SdlInputTranslator::FromTouch(float x, float y) const {
  // With a 1080 pixel wide drawable, x = 0.5 becomes 540.
  return {x * float(m_drawableWidth), y * float(m_drawableHeight)};
}

bool SdlInputTranslator::Translate(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Ignored events still return true: they are input, merely of no use here.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      input.FeedPress(PressSource::Mouse, e.type == SDL_MOUSEBUTTONDOWN, true, FromWindow(e.button.x, e.button.y));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      input.FeedPointerMove(PressSource::Mouse, FromWindow(e.motion.x, e.motion.y));
      return true;
    case SDL_FINGERDOWN:
      // A second finger neither presses nor takes over m_finger.
      if (m_fingerDown) return true;
      m_fingerDown = true;
      m_finger = e.tfinger.fingerId;
      input.FeedPress(PressSource::Touch, true, true, FromTouch(e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERUP:
      // Only the tracked finger may end the press; after that, the next finger down is tracked.
      if (!m_fingerDown || e.tfinger.fingerId != m_finger) return true;
      m_fingerDown = false;
      input.FeedPress(PressSource::Touch, false, true, FromTouch(e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERMOTION:
      if (m_fingerDown && e.tfinger.fingerId == m_finger)
        input.FeedPointerMove(PressSource::Touch, FromTouch(e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Holding a key makes SDL send repeated downs; only the first counts.
      if (e.key.repeat) return true;
      std::optional<Key> key = KeyFor(e.key.keysym.scancode);
      if (!key) return true;
      bool down = e.type == SDL_KEYDOWN;
      input.FeedKey(*key, down);
      // Space is both a debug key and a press of the play area, which has no position.
      if (*key == Key::Space) input.FeedPress(PressSource::SpaceBar, down, false);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace eng

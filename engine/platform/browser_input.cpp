/*
 * Scales browser positions to drawable pixels and feeds them, with the recognised keys, to the
 * Input passed in. One finger is tracked from its start to its end, and m_finger means something
 * only while m_fingerDown is set. The space bar is fed twice, as a key and as a press.
 */
#include "engine/platform/browser_input.h"

#include <optional>

namespace eng {
namespace {

std::optional<Key> KeyFor(std::string_view code) {
  struct Entry {
    std::string_view code;
    Key key;
  };
  static constexpr Entry kKeys[] = {
      {"KeyW", Key::W}, {"KeyA", Key::A}, {"KeyS", Key::S},      {"KeyD", Key::D},        {"KeyQ", Key::Q},
      {"KeyE", Key::E}, {"KeyR", Key::R}, {"Space", Key::Space}, {"Escape", Key::Escape}, {"BrowserBack", Key::Escape},
  };
  // A linear search with an exact, case-sensitive match; "BrowserBack" shares Key::Escape.
  for (const Entry& e : kKeys)
    if (e.code == code) return e.key;
  return std::nullopt;
}

}  // namespace

void BrowserInputTranslator::SetScale(float scaleX, float scaleY) {
  // Each axis is checked alone: a zero or negative ratio leaves that axis at its last good scale.
  if (scaleX > 0) m_scaleX = scaleX;
  if (scaleY > 0) m_scaleY = scaleY;
}

void BrowserInputTranslator::TouchStart(long id, float cssX, float cssY, Input& input) {
  if (m_fingerDown) return;
  m_fingerDown = true;
  m_finger = id;
  input.FeedPress(PressSource::Touch, true, true, ToPixels(cssX, cssY));
}

void BrowserInputTranslator::TouchMove(long id, float cssX, float cssY, Input& input) {
  if (m_fingerDown && id == m_finger) input.FeedPointerMove(PressSource::Touch, ToPixels(cssX, cssY));
}

void BrowserInputTranslator::TouchEnd(long id, float cssX, float cssY, Input& input) {
  // The end of an ignored finger must not release the tracked one's press.
  if (!m_fingerDown || id != m_finger) return;
  m_fingerDown = false;
  input.FeedPress(PressSource::Touch, false, true, ToPixels(cssX, cssY));
}

void BrowserInputTranslator::MouseButton(int button, bool down, float cssX, float cssY, Input& input) {
  if (button != 0) return;
  input.FeedPress(PressSource::Mouse, down, true, ToPixels(cssX, cssY));
}

void BrowserInputTranslator::MouseMove(float cssX, float cssY, Input& input) {
  input.FeedPointerMove(PressSource::Mouse, ToPixels(cssX, cssY));
}

bool BrowserInputTranslator::KeyEvent(std::string_view code, bool down, bool repeat, Input& input) {
  std::optional<Key> key = KeyFor(code);
  if (!key) return false;
  // Auto-repeat feeds nothing, but still returns true so that the page blocks the browser's action
  // for repeats too.
  if (repeat) return true;
  input.FeedKey(*key, down);
  if (*key == Key::Space) input.FeedPress(PressSource::SpaceBar, down, false);
  return true;
}

}  // namespace eng

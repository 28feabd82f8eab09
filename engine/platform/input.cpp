/*
 * Collects presses, moves and keys from the window and the harness into one ordered list per
 * frame. The Feed methods build a Pending that is applied at once inside a frame, or queued until
 * BeginFrame otherwise. Apply updates the held state and pointer, and Emit records the event and
 * calls the listeners.
 */
#include "engine/platform/input.h"

#include <algorithm>

#include "engine/platform/platform_window.h"

namespace eng {

Input::Input() {
  // Instances nest: the newest is current, and its destructor brings back the one before it.
  m_previous = s_instance;
  s_instance = this;
}

Input::~Input() {
  if (s_instance == this) s_instance = m_previous;
}

bool Input::IsHeld() const {
  return std::any_of(m_sourceHeld.begin(), m_sourceHeld.end(), [](bool h) { return h; });
}

int Input::AddListener(Listener listener) {
  m_listeners.emplace_back(m_nextListener, std::move(listener));
  return m_nextListener++;
}

void Input::RemoveListener(int id) {
  std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void Input::InjectPress(bool down) { FeedPress(PressSource::Injected, down, false); }

void Input::InjectPointer(float x, float y, bool down) { FeedPress(PressSource::Injected, down, true, Vec2(x, y)); }

void Input::InjectKey(Key key, bool down) { FeedKey(key, down); }

void Input::FeedPress(PressSource source, bool down, bool hasPosition, Vec2 position) {
  // Key::W only fills the field; Apply reads key for Kind::Key alone.
  Pending p{Pending::Kind::Press, source, down, hasPosition, position, Key::W};
  if (m_inFrame)
    Apply(p);
  else
    m_pending.push_back(p);
}

void Input::FeedPointerMove(PressSource source, Vec2 position) {
  Pending p{Pending::Kind::Move, source, false, true, position, Key::W};
  if (m_inFrame)
    Apply(p);
  else
    m_pending.push_back(p);
}

void Input::FeedKey(Key key, bool down) {
  Pending p{Pending::Kind::Key, PressSource::SpaceBar, down, false, {0, 0}, key};
  if (m_inFrame)
    Apply(p);
  else
    m_pending.push_back(p);
}

void Input::BeginFrame() {
  m_events.clear();
  m_pressedThisFrame = m_releasedThisFrame = false;
  m_pointerDelta = {0, 0};
  // Set before the queue is applied, so what a listener injects takes effect immediately instead
  // of waiting a frame.
  m_inFrame = true;
  // Applying may feed more (a listener injecting): take the list first.
  std::vector<Pending> pending;
  pending.swap(m_pending);
  for (const Pending& p : pending) Apply(p);
  // Pumped last: queued input comes before the platform's events of this frame.
  if (m_window) m_window->PumpEvents(*this);
}

void Input::Apply(const Pending& p) {
  if (p.kind == Pending::Kind::Key) {
    m_keys[size_t(p.key)] = p.down;
    return;
  }
  bool& held = m_sourceHeld[size_t(p.source)];
  if (p.hasPosition) {
    // The first known position adds no travel, otherwise the delta would jump from (0, 0).
    if (m_pointerKnown) m_pointerDelta += p.position - m_pointer;
    m_pointer = p.position;
    m_pointerKnown = true;
  }
  if (p.kind == Pending::Kind::Move) {
    if (held) Emit({PressEvent::Type::Move, p.source, true, p.position});
    return;
  }
  // A second down from a source already held (or an up from one that is not) is noise:
  // a window that lost focus mid-press, a repeated key.
  if (held == p.down) return;
  // The frame flags follow all sources combined. With the mouse held, pressing space emits a Down
  // but leaves m_pressedThisFrame false, and only the last release sets m_releasedThisFrame.
  bool wasHeld = IsHeld();
  held = p.down;
  bool isHeld = IsHeld();
  if (!wasHeld && isHeld) m_pressedThisFrame = true;
  if (wasHeld && !isHeld) m_releasedThisFrame = true;
  // A press without a position carries the last pointer position, with hasPosition false.
  Emit({p.down ? PressEvent::Type::Down : PressEvent::Type::Up, p.source, p.hasPosition,
        p.hasPosition ? p.position : m_pointer});
}

void Input::Emit(const PressEvent& e) {
  m_events.push_back(e);
  // A listener may add or remove listeners: walk a copy.
  auto listeners = m_listeners;
  for (auto& [id, listener] : listeners) listener(e);
}

}  // namespace eng

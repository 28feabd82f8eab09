// Player input of one frame: presses and releases (left mouse button, the first finger on a
// touch screen, the space bar, or injected by the harness) in the order they happened, with
// their positions in drawable pixels (origin top left, y down), plus held keys for debug tools.
// A System: BeginFrame clears the last frame, applies what was injected since, then has the
// window pump its events. Events fed during a frame count in that frame; between frames, in
// the next one. UI hit testing reads Events() and decides what a press landed on.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/math.h"

namespace eng {

class PlatformWindow;

enum class Key { W, A, S, D, Q, E, R, Space, Escape };
constexpr int kKeyCount = int(Key::Escape) + 1;

enum class PressSource { Mouse, Touch, SpaceBar, Injected };

struct PressEvent {
  enum class Type { Down, Up, Move };  // Move: the pointer moved while its press was held
  Type type = Type::Down;
  PressSource source = PressSource::Mouse;
  bool hasPosition = false;  // the space bar and InjectPress have none
  Vec2 position{0, 0};
};

class Input : public System {
 public:
  using Listener = std::function<void(const PressEvent&)>;

  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  static Input* Instance() { return s_instance; }

  void SetWindow(PlatformWindow* window) { m_window = window; }

  // This frame's presses, releases and held moves, in order.
  const std::vector<PressEvent>& Events() const { return m_events; }
  // The combined press (any source) went down / up at least once this frame.
  bool PressedThisFrame() const { return m_pressedThisFrame; }
  bool ReleasedThisFrame() const { return m_releasedThisFrame; }
  bool IsHeld() const;
  Vec2 PointerPosition() const { return m_pointer; }
  Vec2 PointerDelta() const { return m_pointerDelta; }  // mouse travel this frame, pixels
  bool IsKeyHeld(Key key) const { return m_keys[size_t(key)]; }

  // Called for every event as it is applied; the id removes it.
  int AddListener(Listener listener);
  void RemoveListener(int id);

  // The harness's hands: a press of the play area without a position, a pointer press or
  // release at a position (pixels), a key.
  void InjectPress(bool down);
  void InjectPointer(float x, float y, bool down);
  void InjectKey(Key key, bool down);

  // What platform backends feed (SDL events already turned into pixels).
  void FeedPress(PressSource source, bool down, bool hasPosition, Vec2 position = {0, 0});
  void FeedPointerMove(PressSource source, Vec2 position);
  void FeedKey(Key key, bool down);

  void BeginFrame() override;
  void EndFrame() override { m_inFrame = false; }

 private:
  struct Pending {
    enum class Kind { Press, Move, Key } kind;
    PressSource source;
    bool down;
    bool hasPosition;
    Vec2 position;
    Key key;
  };
  void Apply(const Pending& p);
  void Emit(const PressEvent& e);

  PlatformWindow* m_window = nullptr;
  bool m_inFrame = false;
  std::vector<Pending> m_pending;
  std::vector<PressEvent> m_events;
  std::array<bool, 4> m_sourceHeld{};
  std::array<bool, kKeyCount> m_keys{};
  bool m_pressedThisFrame = false;
  bool m_releasedThisFrame = false;
  Vec2 m_pointer{0, 0};
  Vec2 m_pointerDelta{0, 0};
  bool m_pointerKnown = false;
  std::vector<std::pair<int, Listener>> m_listeners;
  int m_nextListener = 1;
  Input* m_previous = nullptr;
  static inline Input* s_instance = nullptr;
};

}  // namespace eng

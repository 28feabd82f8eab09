// Presses and releases in frame order from every source: injected by the harness, or SDL's
// mouse, touch and keyboard events turned into drawable pixels.
#include "engine/platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/platform_window.h"
#include "engine/platform/sdl_input.h"

namespace {

using eng::Input;
using eng::PressEvent;
using eng::PressSource;
using Type = eng::PressEvent::Type;

// Writes press events as one line, such as "down@100,200 up@110,210 ", so a test can compare a
// whole sequence at once; positions are cut to whole numbers, and an event without one shows only
// its word. The tests feed Input directly, or build SDL events by hand and pass them through a
// translator that scales and filters them. Input keeps the frame's events, the held state and the
// pointer position. BeginFrame and EndFrame mark out a frame, and what is injected between frames
// waits for the next BeginFrame.
std::string Describe(const std::vector<PressEvent>& events) {
  std::string s;
  for (const PressEvent& e : events) {
    s += e.type == Type::Down ? "down" : e.type == Type::Up ? "up" : "move";
    if (e.hasPosition) s += "@" + std::to_string(int(e.position.x)) + "," + std::to_string(int(e.position.y));
    s += " ";
  }
  return s;
}

TEST(Input, InjectedEventsBetweenFramesArriveInTheNextFrameInOrder) {
  Input input;
  input.InjectPointer(100, 200, true);
  input.InjectPointer(110, 210, false);
  input.InjectPress(true);
  EXPECT_TRUE(input.Events().empty()) << "nothing counts before the frame begins";

  input.BeginFrame();
  // The release at a new point makes one up event there and no separate move. The last press was
  // injected without a position, so it prints as a bare down and leaves the pointer at (110, 210).
  EXPECT_EQ(Describe(input.Events()), "down@100,200 up@110,210 down ");
  // Down, up and down again in one frame set both edge flags, while the held state shows only how
  // the frame ended.
  EXPECT_TRUE(input.PressedThisFrame());
  EXPECT_TRUE(input.ReleasedThisFrame());
  EXPECT_TRUE(input.IsHeld());
  EXPECT_EQ(input.PointerPosition(), eng::Vec2(110, 210));
  input.EndFrame();

  input.BeginFrame();
  EXPECT_TRUE(input.Events().empty());
  EXPECT_FALSE(input.PressedThisFrame());
  EXPECT_TRUE(input.IsHeld()) << "a held press stays held across frames";
  input.InjectPress(false);  // during a frame: counts at once
  EXPECT_TRUE(input.ReleasedThisFrame());
  EXPECT_FALSE(input.IsHeld());
  input.EndFrame();
}

TEST(Input, TheCombinedPressFollowsEverySource) {
  Input input;
  input.BeginFrame();
  input.FeedPress(PressSource::Mouse, true, true, {5, 5});
  input.FeedPress(PressSource::SpaceBar, true, false);
  // The mouse lifts while the space bar is still down. The combined press is released only when
  // the last source lets go, so this frame has no release.
  input.FeedPress(PressSource::Mouse, false, true, {5, 5});
  EXPECT_TRUE(input.PressedThisFrame());
  EXPECT_FALSE(input.ReleasedThisFrame()) << "the space bar still holds the press";
  EXPECT_TRUE(input.IsHeld());
  input.EndFrame();

  input.BeginFrame();
  input.FeedPress(PressSource::SpaceBar, true, false);       // a repeat while held: ignored
  // The stray up makes no event, but its position still moves the pointer to (1, 1), which the
  // space bar's release then carries.
  input.FeedPress(PressSource::Touch, false, true, {1, 1});  // an up never pressed: ignored
  EXPECT_TRUE(input.Events().empty());
  input.FeedPress(PressSource::SpaceBar, false, false);
  EXPECT_TRUE(input.ReleasedThisFrame());
  EXPECT_FALSE(input.PressedThisFrame());
  ASSERT_EQ(input.Events().size(), 1u);
  EXPECT_EQ(input.Events()[0].position, eng::Vec2(1, 1)) << "a press without a position carries the pointer's last";
  input.EndFrame();
}

TEST(Input, ListenersSeeEventsAsTheyHappen) {
  Input input;
  std::vector<Type> seen;
  int id = input.AddListener([&](const PressEvent& e) { seen.push_back(e.type); });
  input.BeginFrame();
  // Although this makes no event, it places the pointer at (1, 1), the point the delta is measured
  // from.
  input.FeedPointerMove(PressSource::Mouse, {1, 1});  // not pressed: no event
  input.FeedPress(PressSource::Mouse, true, true, {1, 1});
  input.FeedPointerMove(PressSource::Mouse, {4, 5});
  input.FeedPress(PressSource::Mouse, false, true, {4, 5});
  input.RemoveListener(id);
  // Fed after the listener is removed, so it must not appear in seen.
  input.FeedPress(PressSource::Mouse, true, true, {4, 5});
  EXPECT_EQ(seen, (std::vector<Type>{Type::Down, Type::Move, Type::Up}));
  // From (1, 1) to (4, 5) is (3, 4). The first position the pointer ever gets adds no movement, or
  // the delta would be (4, 5).
  EXPECT_EQ(input.PointerDelta(), eng::Vec2(3, 4));
}

TEST(Input, KeysAreHeldUntilReleased) {
  Input input;
  input.InjectKey(eng::Key::W, true);
  input.BeginFrame();
  EXPECT_TRUE(input.IsKeyHeld(eng::Key::W));
  EXPECT_FALSE(input.IsKeyHeld(eng::Key::R));
  EXPECT_FALSE(input.IsHeld()) << "debug keys are not the play-area press";
  // Inside a frame an injected key counts at once, while the press above had to wait for
  // BeginFrame.
  input.InjectKey(eng::Key::W, false);
  EXPECT_FALSE(input.IsKeyHeld(eng::Key::W));
}

TEST(Input, TheWindowIsPumpedAfterInjectedEvents) {
  Input input;
  auto window = eng::PlatformWindow::CreateNull(1080, 1920);
  input.SetWindow(window.get());
  input.InjectPress(true);
  // With a window set, BeginFrame must still deliver the press injected before it.
  input.BeginFrame();
  EXPECT_TRUE(input.IsHeld());
  // Earlier tests made Input objects of their own, and Instance must give the current one.
  EXPECT_EQ(Input::Instance(), &input);
}

// SDL events, made up by hand: no display is needed.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  // Zeroing the event gives the fields not set here a defined value. A which of 0 stands for an
  // ordinary mouse, while SDL_TOUCH_MOUSEID marks the mouse event SDL makes out of a touch.
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives touch positions as fractions of the window from 0 to 1, unlike the mouse's window
// units.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// The scancode names the key's place on the keyboard, whatever letter the layout puts there. A
// non-zero repeat marks a key-down that comes from holding the key.
SDL_Event KeyEvent(bool down, SDL_Scancode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat;
  return e;
}

TEST(SdlInput, MouseTouchAndSpaceBecomePressesInDrawablePixels) {
  Input input;
  eng::SdlInputTranslator t;
  // Mouse positions are multiplied by 1080 / 540 = 2, so (100, 200) becomes (200, 400). Finger
  // fractions are multiplied by the drawable size itself: 0.5 * 1080 = 540 and 0.25 * 1920 = 480.
  t.SetSizes(540, 960, 1080, 1920);  // a high-DPI screen: two pixels per window unit
  input.BeginFrame();
  t.Translate(MouseButton(true, 100, 200), input);
  // This arrives while the left button is held, so taking it for a release would end the press too
  // early.
  t.Translate(MouseButton(false, 100, 200, SDL_BUTTON_RIGHT), input);                 // other buttons: ignored
  t.Translate(MouseButton(true, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), input);  // a touch's twin
  t.Translate(MouseButton(false, 101, 201), input);
  t.Translate(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), input);
  t.Translate(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), input);  // a second finger: ignored
  t.Translate(Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f), input);
  t.Translate(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), input);
  // Lifting the second finger must not end the press, which belongs to finger 7.
  t.Translate(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f), input);
  t.Translate(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f), input);
  t.Translate(KeyEvent(true, SDL_SCANCODE_SPACE), input);
  t.Translate(KeyEvent(true, SDL_SCANCODE_SPACE, 1), input);  // auto-repeat: ignored
  // Half of the twelve events come through. The space bar has no position, so its down prints
  // bare.
  EXPECT_EQ(Describe(input.Events()), "down@200,400 up@202,402 down@540,480 move@540,960 up@540,960 down ");
  EXPECT_EQ(input.Events()[1].source, PressSource::Mouse);
  EXPECT_EQ(input.Events()[2].source, PressSource::Touch);
  EXPECT_EQ(input.Events()[5].source, PressSource::SpaceBar);
  EXPECT_TRUE(input.IsHeld());
  // The space bar counts twice, as a press and as a held key.
  EXPECT_TRUE(input.IsKeyHeld(eng::Key::Space));
  t.Translate(KeyEvent(false, SDL_SCANCODE_SPACE), input);
  EXPECT_FALSE(input.IsHeld());

  // After the first finger lifts, the next one down is the new first finger.
  t.Translate(Finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f), input);
  // The fractions (0, 1) are the bottom left corner: 0 * 1080 and 1 * 1920.
  EXPECT_EQ(input.Events().back().position, eng::Vec2(0, 1920));
  EXPECT_TRUE(input.IsHeld());
}

TEST(SdlInput, DebugKeysByPositionNotLetter) {
  Input input;
  eng::SdlInputTranslator t;
  input.BeginFrame();
  const std::pair<SDL_Scancode, eng::Key> keys[] = {
      {SDL_SCANCODE_W, eng::Key::W}, {SDL_SCANCODE_A, eng::Key::A},          {SDL_SCANCODE_S, eng::Key::S},
      {SDL_SCANCODE_D, eng::Key::D}, {SDL_SCANCODE_Q, eng::Key::Q},          {SDL_SCANCODE_E, eng::Key::E},
      {SDL_SCANCODE_R, eng::Key::R}, {SDL_SCANCODE_ESCAPE, eng::Key::Escape}};
  for (auto [code, key] : keys) {
    // Translate returns true for an event it handles, and the key state changes at once because a
    // frame is open.
    EXPECT_TRUE(t.Translate(KeyEvent(true, code), input));
    EXPECT_TRUE(input.IsKeyHeld(key)) << int(key);
    t.Translate(KeyEvent(false, code), input);
    EXPECT_FALSE(input.IsKeyHeld(key)) << int(key);
  }
  // Unlike the space bar, these keys change only the key state and add no press events.
  EXPECT_TRUE(input.Events().empty());
  SDL_Event other{};
  other.type = SDL_WINDOWEVENT;
  // A window event is not input, so Translate reports it as not handled.
  EXPECT_FALSE(t.Translate(other, input));
}

}  // namespace

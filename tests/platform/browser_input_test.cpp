// The browser's events as Input sees them: CSS pixels scaled to drawable pixels, the first
// finger only, cancelled touches ending the press, the primary mouse button, and our keys.
#include "engine/platform/browser_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using eng::PressEvent;
using eng::PressSource;

struct Seen {
  PressEvent::Type type;
  PressSource source;
  float x, y;
  bool operator==(const Seen& o) const { return type == o.type && source == o.source && x == o.x && y == o.y; }
};

class BrowserInputTest : public ::testing::Test {
 protected:
  BrowserInputTest() {
    m_translator.SetScale(2.5f, 2.5f);
    m_input.AddListener([this](const PressEvent& e) {
      m_seen.push_back({e.type, e.source, e.position.x, e.position.y});
    });
  }
  // Events fed between frames count in the next one.
  void Frame() {
    m_input.BeginFrame();
    m_input.EndFrame();
  }
  eng::Input m_input;
  eng::BrowserInputTranslator m_translator;
  std::vector<Seen> m_seen;
};

TEST_F(BrowserInputTest, FirstFingerPressesInDrawablePixelsAndOtherFingersAreIgnored) {
  m_translator.TouchStart(7, 10, 20, m_input);
  m_translator.TouchStart(8, 100, 100, m_input);  // a second finger
  m_translator.TouchMove(8, 110, 110, m_input);
  m_translator.TouchMove(7, 12, 24, m_input);
  m_translator.TouchEnd(8, 110, 110, m_input);
  Frame();
  EXPECT_TRUE(m_input.IsHeld());
  m_translator.TouchEnd(7, 12, 24, m_input);
  Frame();
  EXPECT_FALSE(m_input.IsHeld());
  EXPECT_EQ(m_seen, (std::vector<Seen>{{PressEvent::Type::Down, PressSource::Touch, 25, 50},
                                       {PressEvent::Type::Move, PressSource::Touch, 30, 60},
                                       {PressEvent::Type::Up, PressSource::Touch, 30, 60}}));
  // Once the first finger is up, the next touch is the new first finger.
  m_translator.TouchStart(8, 4, 4, m_input);
  Frame();
  EXPECT_TRUE(m_input.PressedThisFrame());
}

TEST_F(BrowserInputTest, OnlyThePrimaryMouseButtonPresses) {
  m_translator.MouseButton(2, true, 1, 1, m_input);
  m_translator.MouseMove(4, 8, m_input);
  m_translator.MouseButton(0, true, 4, 8, m_input);
  m_translator.MouseMove(8, 8, m_input);
  m_translator.MouseButton(0, false, 8, 8, m_input);
  m_translator.MouseButton(2, false, 8, 8, m_input);
  Frame();
  EXPECT_EQ(m_seen, (std::vector<Seen>{{PressEvent::Type::Down, PressSource::Mouse, 10, 20},
                                       {PressEvent::Type::Move, PressSource::Mouse, 20, 20},
                                       {PressEvent::Type::Up, PressSource::Mouse, 20, 20}}));
}

TEST_F(BrowserInputTest, KeysByCodeWithTheSpaceBarAsAPressAndRepeatsSwallowed) {
  struct Case {
    const char* code;
    bool ours;
  };
  for (const Case& c : {Case{"KeyW", true}, Case{"Escape", true}, Case{"Space", true}, Case{"KeyZ", false},
                        Case{"Enter", false}, Case{"", false}})
    EXPECT_EQ(m_translator.KeyEvent(c.code, true, false, m_input), c.ours) << c.code;
  EXPECT_TRUE(m_translator.KeyEvent("Space", true, true, m_input));  // auto-repeat: ours, but no event
  Frame();
  EXPECT_TRUE(m_input.IsKeyHeld(eng::Key::W));
  EXPECT_TRUE(m_input.IsKeyHeld(eng::Key::Escape));
  EXPECT_TRUE(m_input.IsHeld());
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].source, PressSource::SpaceBar);
  m_translator.KeyEvent("Space", false, false, m_input);
  Frame();
  EXPECT_FALSE(m_input.IsHeld());
}

}  // namespace

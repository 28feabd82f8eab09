// Haptic taps through a recording service: each kind limited to one tap per 0.05 s of game
// time, kinds independent, refused taps dropped, nothing while vibration is off, and the
// "haptic" trace for every tap that got through.
#include "fx/vibro.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/haptics.h"

namespace {

using eng::HapticKind;
using qp::Vibro;

// Three of these frames make 0.05 s, exactly the limiter's interval, so the frame counts below sit
// on its edge.
constexpr float kFrame = 1.f / 60.f;

class RecordingHaptics : public eng::Haptics {
 public:
  std::vector<HapticKind> taps;

 protected:
  // Overriding the protected hook keeps the public path through eng::Haptics in use, so taps holds
  // what really reached the service, in order of arrival.
  void Vibrate(HapticKind kind) override { taps.push_back(kind); }
};

class VibroTest : public ::testing::Test {
 protected:
  // Clock, limiter, service and writer are static and outlive a fixture, so each test has to start
  // by resetting or installing them.
  void SetUp() override {
    eng::Time::Reset();
    eng::Time::Advance(10);  // well away from the clock's start
    Vibro::ResetLimiter();
    eng::Haptics::Install(&m_haptics);
    eng::Trace::SetWriter([this](const std::string& line) { m_trace.push_back(nlohmann::json::parse(line)); });
  }
  // The writer captures this and the service points at m_haptics, so both are unhooked before the
  // fixture is destroyed.
  void TearDown() override {
    eng::Trace::SetWriter(nullptr);
    eng::Haptics::Install(nullptr);
    Vibro::ResetLimiter();
    eng::Time::Reset();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) eng::Time::Advance(kFrame);
  }

  RecordingHaptics m_haptics;
  std::vector<nlohmann::json> m_trace;
};

TEST_F(VibroTest, EachKindTapsAtMostOncePerInterval) {
  struct Step {
    double wait;  // real seconds before the tap
    int kind;     // 0 light, 1 medium, 2 heavy
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<HapticKind> expected;
  };
  // An exact 0.05 s gap counts as elapsed. In the last case the taps come at 0, 0.03 and 0.06 s:
  // the second is refused, and the third passes because it is measured from the first. Had the
  // refused tap restarted the interval, the third would be only 0.03 s late and refused too.
  const Case cases[] = {
      {"two light taps 0.04 s apart", {{0, 0}, {0.04, 0}}, {HapticKind::Light}},
      {"two light taps 0.05 s apart", {{0, 0}, {0.05, 0}}, {HapticKind::Light, HapticKind::Light}},
      {"light and heavy at once", {{0, 0}, {0, 2}}, {HapticKind::Light, HapticKind::Heavy}},
      {"every kind at once, twice",
       {{0, 0}, {0, 1}, {0, 2}, {0, 0}, {0, 1}, {0, 2}},
       {HapticKind::Light, HapticKind::Medium, HapticKind::Heavy}},
      {"a refused tap is dropped, not moved on",
       {{0, 1}, {0.03, 1}, {0.03, 1}},
       {HapticKind::Medium, HapticKind::Medium}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vibro::ResetLimiter();
    m_haptics.taps.clear();
    for (const Step& s : c.steps) {
      eng::Time::Advance(float(s.wait));
      Vibro::Tap(s.kind);
    }
    // A tap that was postponed instead of dropped would have this extra second to show up.
    eng::Time::Advance(1);
    EXPECT_EQ(m_haptics.taps, c.expected);
  }
}

TEST_F(VibroTest, TheLimiterCountsGameTime) {
  struct Case {
    const char* name;
    float timeScale;
    float realWait;  // between the two light taps
    size_t taps;
  };
  // Game time is the real wait times the scale, so 0.1 s at half speed just reaches the limit,
  // while at scale 0 even a full second leaves the second tap refused.
  const Case cases[] = {
      {"half speed, 0.06 s real is 0.03 s of game", 0.5f, 0.06f, 1},
      {"half speed, 0.1 s real is 0.05 s of game", 0.5f, 0.1f, 2},
      {"game time standing still", 0.0f, 1.0f, 1},
      {"double speed, 0.03 s real is 0.06 s of game", 2.0f, 0.03f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vibro::ResetLimiter();
    m_haptics.taps.clear();
    eng::Time::SetTimeScale(c.timeScale);
    Vibro::Light();
    eng::Time::Advance(c.realWait);
    Vibro::Light();
    EXPECT_EQ(m_haptics.taps.size(), c.taps);
  }
}

TEST_F(VibroTest, TappingEveryFrameGivesTwentyTapsASecond) {
  // An FxVibro asks every frame; the limiter thins it.
  for (int i = 0; i < 60; ++i) {
    Vibro::Light();
    Frames(1);
  }
  // Taps pass on frames 0, 3, 6 and so on up to 57, which makes 20.
  EXPECT_EQ(m_haptics.taps.size(), 20u);
}

TEST_F(VibroTest, NothingWhileVibrationIsOff) {
  Vibro::Mute(true);
  EXPECT_TRUE(Vibro::Muted());
  Vibro::Light();
  Vibro::Medium();
  Vibro::Heavy();
  EXPECT_TRUE(m_haptics.taps.empty());
  EXPECT_TRUE(m_trace.empty());

  // Muting is static as well and TearDown does not undo it, so it has to be switched off here. The
  // three frames let a full interval pass before the next tap.
  Vibro::Mute(false);
  Frames(3);
  Vibro::Heavy();
  EXPECT_EQ(m_haptics.taps, std::vector<HapticKind>{HapticKind::Heavy});
}

TEST_F(VibroTest, TapsThatGetThroughAreTraced) {
  std::vector<std::string> lines;
  // This replaces the fixture's writer so that the raw text, with its field order and three
  // decimals, can be compared.
  eng::Trace::SetWriter([&](const std::string& line) { lines.push_back(line); });
  Vibro::Light();
  Vibro::Light();  // refused: no line
  Vibro::Medium();
  Vibro::Heavy();
  Vibro::Tap(7);  // not a kind: nothing
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"t":10.000,"ev":"haptic","kind":"light"})");
  EXPECT_EQ(lines[1], R"({"t":10.000,"ev":"haptic","kind":"medium"})");
  EXPECT_EQ(lines[2], R"({"t":10.000,"ev":"haptic","kind":"heavy"})");
}

// A positive answer also stores the current time for that index, which is why asking again at the
// same moment fails.
TEST_F(VibroTest, IntCalcKeepsOneTimePerIndex) {
  EXPECT_TRUE(Vibro::IntCalc(8));
  EXPECT_FALSE(Vibro::IntCalc(8));
  EXPECT_TRUE(Vibro::IntCalc(3)) << "indices do not share a time";
  EXPECT_TRUE(m_haptics.taps.empty()) << "the check alone taps nothing";
}

}  // namespace

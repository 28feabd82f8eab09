// Delayed calls in real time over a real main loop: never inside RunLater, on the first frame
// at or after the wait even while the game clock stands still, once, and lost with the
// TimerCall object.
#include "fx/timer_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace {

using qp::TimerCall;

constexpr float kFrame = 1.f / 60.f;

// Asks for a call from inside its own Update, as gameplay code does.
class AsksInUpdate : public eng::Component {
  ENG_COMPONENT(AsksInUpdate)
 public:
  std::function<void()> ask;
  void Update() override {
    if (ask) std::exchange(ask, nullptr)();
  }
};

class TimerCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Time::Reset();
    m_timer = m_scene.CreateObject("TimerCall");
    m_timer->AddComponent<TimerCall>();
  }
  void TearDown() override { eng::Time::Reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_loop.Frame(kFrame);
  }
  std::function<void()> Count() {
    return [this] {
      ++m_calls;
      m_calledAt.push_back(eng::Time::FrameCount());
    };
  }

  eng::Scene m_scene;
  eng::MainLoop m_loop{m_scene};
  eng::Object* m_timer = nullptr;
  int m_calls = 0;
  std::vector<int64_t> m_calledAt;
};

TEST_F(TimerCallTest, ZeroWaitCallsBackOnTheNextFrame) {
  Frames(1);
  TimerCall::RunLater(Count(), 0);
  EXPECT_EQ(m_calls, 0) << "never inside RunLater";
  Frames(1);
  EXPECT_EQ(m_calls, 1);
  Frames(5);
  EXPECT_EQ(m_calls, 1) << "once";
}

TEST_F(TimerCallTest, ACallAskedForDuringUpdatesWaitsForALaterFrame) {
  auto* asker = m_scene.CreateObject("asker")->AddComponent<AsksInUpdate>();
  asker->ask = [this] { TimerCall::RunLater(Count(), 0); };
  Frames(1);
  const int64_t askedIn = eng::Time::FrameCount();
  EXPECT_EQ(m_calls, 0) << "the frame's task pass must not run it";
  Frames(1);
  ASSERT_EQ(m_calls, 1);
  EXPECT_EQ(m_calledAt[0], askedIn + 1);
}

TEST_F(TimerCallTest, WaitsRealTimeAcrossATimeScaleOfZero) {
  struct Case {
    float wait;
    int dueFrame;  // frames after the request
  };
  for (Case c : {Case{0.1f, 6}, Case{0.5f, 30}, Case{1.0f, 60}}) {
    SCOPED_TRACE(c.wait);
    m_calls = 0;
    eng::Time::SetTimeScale(0);
    TimerCall::RunLater(Count(), c.wait);
    Frames(c.dueFrame - 1);
    EXPECT_EQ(m_calls, 0);
    Frames(1);
    EXPECT_EQ(m_calls, 1);
    EXPECT_EQ(eng::Time::GameTime(), 0.0) << "the game clock stood still";
  }
}

TEST_F(TimerCallTest, CallsDueTogetherRunInRequestOrder) {
  std::vector<int> order;
  TimerCall::RunLater([&] { order.push_back(1); }, 0.2f);
  TimerCall::RunLater([&] { order.push_back(2); }, 0.1f);
  TimerCall::RunLater([&] { order.push_back(3); }, 0.2f);
  Frames(13);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST_F(TimerCallTest, BadRequestsAndMissingTimerAreIgnored) {
  TimerCall::RunLater(nullptr, 0.1f);
  TimerCall::RunLater(Count(), -0.1f);
  Frames(10);
  EXPECT_EQ(m_calls, 0);

  TimerCall::RunLater(Count(), 0.1f);
  m_scene.Destroy(m_timer);  // scene teardown: the pending call is lost
  Frames(20);
  EXPECT_EQ(m_calls, 0);
  EXPECT_EQ(TimerCall::Instance(), nullptr);
  TimerCall::RunLater(Count(), 0);  // no TimerCall: ignored
  Frames(2);
  EXPECT_EQ(m_calls, 0);
}

}  // namespace

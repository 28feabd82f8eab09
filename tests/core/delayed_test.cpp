// Delayed calls by name and tasks, stepped across the boundaries that matter.
#include <gtest/gtest.h>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/core/time.h"

namespace {

// An empty component, needed because delayed calls and tasks are started through a component.
class Plain : public eng::Component {
  ENG_COMPONENT(Plain)
};

class DelayedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Time::Reset();
    // The scene owns the component; this plain pointer is valid until a test destroys the object.
    owner = scene.CreateObject("o")->AddComponent<Plain>();
  }
  void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) loop.Frame(dt);
  }
  eng::Scene scene;
  eng::MainLoop loop{scene};
  Plain* owner = nullptr;
};

TEST_F(DelayedTest, InvokeRunsOnceAfterItsDelay) {
  int runs = 0;
  owner->Invoke("onCheckFinish", 0.5f, [&] { ++runs; });
  EXPECT_TRUE(owner->IsInvoking("onCheckFinish"));
  // The call is due on frame 10, where the sum of float steps may land on either side of 0.5. The
  // tests therefore check one frame before the boundary and one after it.
  Frames(9);  // 0.45 s
  EXPECT_EQ(runs, 0);
  Frames(2);  // 0.55 s
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(owner->IsInvoking("onCheckFinish"));
  Frames(20);
  EXPECT_EQ(runs, 1);
}

TEST_F(DelayedTest, CancelledCallNeverRuns) {
  int a = 0, b = 0;
  owner->Invoke("DropBalls", 0.2f, [&] { ++a; });
  owner->Invoke("cuppBounce", 0.2f, [&] { ++b; });
  Frames(2);
  // Cancelled at 0.1 s, halfway through the delay. The other call, due at the same moment, must
  // survive.
  owner->CancelInvoke("DropBalls");
  EXPECT_FALSE(owner->IsInvoking("DropBalls"));
  EXPECT_TRUE(owner->IsInvoking("cuppBounce"));
  Frames(10);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  owner->Invoke("x", 0.1f, [&] { ++a; });
  owner->Invoke("y", 0.1f, [&] { ++a; });
  // Without a name, the component's pending calls are cancelled together.
  owner->CancelInvoke();
  Frames(10);
  EXPECT_EQ(a, 0);
}

TEST_F(DelayedTest, RepeatingCallRunsAtItsPeriodUntilCancelled) {
  std::vector<double> times;
  owner->InvokeRepeating("tick", 0.5f, 1.0f, [&] { times.push_back(eng::Time::GameTime()); });
  // Runs fall at 0.5, 1.5 and 2.5 s; the fourth would be due at 3.5 s.
  Frames(68);  // 3.4 s
  ASSERT_EQ(times.size(), 3u);
  // A run may come up to one 0.05 s frame late, and the extra 0.001 absorbs rounding.
  EXPECT_NEAR(times[0], 0.5, 0.051);
  EXPECT_NEAR(times[1], 1.5, 0.051);
  EXPECT_NEAR(times[2], 2.5, 0.051);
  owner->CancelInvoke("tick");
  Frames(40);
  EXPECT_EQ(times.size(), 3u);
}

TEST_F(DelayedTest, CallsOfADestroyedComponentDoNotRun) {
  int runs = 0;
  owner->Invoke("late", 0.2f, [&] { ++runs; });
  scene.Destroy(owner->GetObject());
  Frames(10);
  EXPECT_EQ(runs, 0);
}

// The coroutine keeps the log as a reference, so the caller's vector must outlive the task.
eng::Task Sequence(std::vector<std::string>& log) {
  log.push_back("begin");
  co_await eng::WaitFrames(2);
  log.push_back("frames");
  co_await eng::WaitSeconds(0.5f);
  log.push_back("seconds");
  co_return;
}

eng::Task Outer(std::vector<std::string>& log, bool& flag) {
  // Outer goes on only when the inner task has finished, which gives one log order across both.
  co_await Sequence(log);
  co_await eng::WaitUntil([&] { return flag; });
  log.push_back("until");
}

TEST_F(DelayedTest, TasksWaitByFramesSecondsAndConditionAndNest) {
  std::vector<std::string> log;
  bool flag = false;
  owner->StartTask(Outer(log, flag));
  EXPECT_EQ(log, std::vector<std::string>{"begin"}) << "a task runs at once to its first wait";
  Frames(1);
  EXPECT_EQ(log.size(), 1u);
  Frames(1);
  EXPECT_EQ(log.back(), "frames");
  Frames(9);  // 0.45 s after the frame wait
  EXPECT_EQ(log.back(), "frames");
  Frames(2);
  EXPECT_EQ(log.back(), "seconds");
  // The flag is still false, so idle frames must add nothing.
  Frames(5);
  EXPECT_EQ(log.size(), 3u);
  flag = true;
  Frames(1);
  EXPECT_EQ(log.back(), "until");
  EXPECT_EQ(scene.RunningTaskCount(), 0u);
}

TEST_F(DelayedTest, RealTimeWaitsIgnoreTheTimeScale) {
  std::vector<std::string> log;
  // The log is a parameter, not a capture: captures live in the lambda object, not in the
  // coroutine's own frame.
  auto task = [](std::vector<std::string>& l) -> eng::Task {
    co_await eng::WaitRealSeconds(1.0f);
    l.push_back("real");
  };
  eng::Time::SetTimeScale(0);
  owner->StartTask(task(log));
  // 19 frames are 0.95 s and two more make 1.05 s, though game time stands still.
  Frames(19);
  EXPECT_TRUE(log.empty());
  Frames(2);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(DelayedTest, DeactivatingTheObjectStopsItsTasks) {
  std::vector<std::string> log;
  owner->StartTask(Sequence(log));
  owner->GetObject()->SetActive(false);
  // 1.5 s would cover both waits of the sequence, had it survived. The one entry was written
  // inside StartTask.
  Frames(30);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(scene.RunningTaskCount(), 0u);
}

}  // namespace

// The first-launch frame-rate check on a hand-driven main loop: the frame length each sample
// sees is chosen by the test, so slow samples are counted exactly.
#include "game/quality_switcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/analytics_trace.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/render_quality.h"
#include "scratch_store.h"

namespace qp {
namespace {

// The tests feed frames of a chosen length to a main loop that holds one switcher, then look at
// its slow-sample count, the quality levels set and the analytics event. Launch rebuilds the
// scene, loop and Stats but keeps the scratch store, so calling it twice plays a first and a later
// launch on one installation. RunFor advances game time and asks before each frame whether it
// should be slow. The first test stands apart and checks only the conversion from frame length to
// whole frames per second.
TEST(QualitySwitcherTest, CalcFpsCutsTowardZero) {
  struct Case {
    float seconds;
    // Examples of the cut: 1 / 0.0358 is 27.9 and gives 27, 1 / 2 is 0.5 and gives 0. A frame
    // length of zero must give 0 as well, without a division.
    int fps;
  } cases[] = {{0.04f, 25}, {0.016f, 62}, {0.035f, 28}, {0.0358f, 27}, {0.5f, 2}, {2.0f, 0}, {0.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(QualitySwitcher::FpsOf(c.seconds), c.fps) << c.seconds;
}

class QualitySwitcherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    AnalyticsTrace::SetSink([this](const char*, const std::string& name, const Params&) {
      if (name == "QUALITY_SWITCH") ++switchEvents;
    });
    eng::RenderQuality::SetListener([this](int level) { levels.push_back(level); });
  }
  void TearDown() override {
    // The loop was built on a reference to the scene, so it has to go first.
    loop.reset();
    scene.reset();
    Stats::Shutdown();
    AnalyticsTrace::SetSink({});
    // The sink and the listener capture this fixture, so both are emptied before it is destroyed.
    eng::RenderQuality::SetListener({});
    eng::RenderQuality::Set(eng::RenderQuality::High);
  }

  void Launch() {
    loop.reset();
    scene.reset();
    Stats::Shutdown();
    eng::Time::Reset();
    eng::RenderQuality::Set(eng::RenderQuality::High);
    // Cleared only after the quality was set to High above, so that a call from that reset is not
    // counted as a switch.
    levels.clear();
    switchEvents = 0;
    scene = std::make_unique<eng::Scene>();
    loop = std::make_unique<eng::MainLoop>(*scene);
    Stats::Init(scratch.store, scratch.clock, scratch.remote);
    switcher = scene->CreateObject("Quality")->AddComponent<QualitySwitcher>();
  }

  // Runs until `seconds` of game time have passed; frames are slow (40 ms) while slow() holds.
  void RunFor(double seconds, const std::function<bool()>& slow) {
    // The end is relative to the current game time, so successive calls add up: 1 s and then 3.5 s
    // end at 4.5 s.
    const double end = eng::Time::GameTime() + seconds;
    while (eng::Time::GameTime() < end) loop->Frame(slow() ? 0.04f : 1.0f / 60);
  }

  testing::ScratchStore scratch;
  std::unique_ptr<eng::Scene> scene;
  std::unique_ptr<eng::MainLoop> loop;
  QualitySwitcher* switcher = nullptr;
  std::vector<int> levels;
  int switchEvents = 0;
};

// A slow first launch lowering once on the tenth sample, and later launches never sampling, are
// the consent scenario's (the real program, with its analytics and --stats); here the edge that
// only a changing frame time shows.
TEST_F(QualitySwitcherRun, NineSlowSamplesKeepTheQualityAndTheWindowCloses) {
  Launch();
  // Frames turn fast as soon as the ninth slow sample is counted, which leaves the run one short
  // of the switch.
  RunFor(20, [this] { return switcher->m_counterMins < 9; });
  EXPECT_EQ(switcher->m_counterMins, 9);
  EXPECT_TRUE(levels.empty());
  EXPECT_EQ(switchEvents, 0);
  EXPECT_FALSE(switcher->Sampling()) << "the window ends 16 s after start";
  EXPECT_EQ(eng::RenderQuality::Get(), eng::RenderQuality::High);
}

}  // namespace
}  // namespace qp

// The spinner: an angle from the game clock, the gradual stop that freezes it, the snapping stop
// to the next segment (the numbers of Stop(8) at 10 s), and Reset.
#include "tower/rotate_spin.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "fx/effects.h"

namespace {

using eng::Quat;
using eng::Vec3;
using qp::RotateSpin;

// These tests drive a component whose turn about the vertical axis is its speed times the game
// clock. Each test gets its own rig, which resets the global clock, and RunTo then advances that
// clock in whole frames of 1/60 s. The effect system must be in the loop, because the snapping
// stop is carried out by a queued effect, while the gradual stop works through m_stopTime.
struct SpinRig {
  SpinRig() {
    eng::Time::Reset();
    loop.AddSystem(&effects);
    obj = scene.CreateObject("glass");
    spin = obj->AddComponent<RotateSpin>();
    spin->m_speed = 1.0f;
  }
  // Stops at the first frame at or past t. The 1e-9 keeps rounding in the summed frame times from
  // adding a frame.
  void RunTo(double t) {
    while (eng::Time::GameTime() + 1e-9 < t) loop.Frame(1.0f / 60.0f);
  }
  // The turn about the vertical axis, in (-pi, pi].
  float Angle() const {
    const Vec3 f = obj->GetTransform().Rotation() * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z);
  }
  // Brings an unbounded clock angle into the range Angle() reports, so that 10.21 compares as
  // about -2.36.
  static float Wrap(float a) { return std::remainder(a, 6.2831855f); }

  // Declared before loop, whose initializer takes it.
  eng::Scene scene;
  eng::MainLoop loop{scene};
  qp::EffectSystem effects;
  eng::Object* obj = nullptr;
  RotateSpin* spin = nullptr;
};

TEST(RotateSpin, AngleFollowsTheGameClock) {
  SpinRig rig;
  rig.spin->m_speed = -1.5f;
  rig.RunTo(2.0);
  EXPECT_NEAR(rig.Angle(), SpinRig::Wrap(static_cast<float>(-1.5 * eng::Time::GameTime())), 1e-4f);
}

TEST(RotateSpin, SnapTargetsTheNextSegmentInTheSpinsDirection) {
  struct Case {
    float speed;
    double t;
    int segments;
    float target, seconds;
  };
  // First row: a segment is 2 pi / 8 = 0.7854, 10 / 0.7854 truncates to 12, and segment 13 lies at
  // 10.2102. The time is twice the remaining angle, 2 * 0.2102.
  const Case cases[] = {
      {1.0f, 10.0, 8, 10.210176f, 0.420353f},
      {-1.0f, 10.0, 8, -10.210176f, 0.420353f},  // k truncates towards zero (-12), then one back
      {2.0f, 0.1, 4, 1.5707964f, 2.7415929f},
  };
  for (const Case& c : cases) {
    SpinRig rig;
    rig.spin->m_speed = c.speed;
    const RotateSpin::Snap snap = rig.spin->SnapAt(c.t, c.segments);
    EXPECT_NEAR(snap.target, c.target, 1e-5f) << c.speed;
    EXPECT_NEAR(snap.seconds, c.seconds, 1e-5f) << c.speed;
  }
}

TEST(RotateSpin, StopEightAtTenSecondsSnapsThroughAnEffectAndHoldsThere) {
  SpinRig rig;
  rig.RunTo(10.0);
  const double t0 = eng::Time::GameTime();
  rig.spin->Stop(8);
  EXPECT_TRUE(rig.spin->m_stopByFX);
  EXPECT_EQ(rig.spin->m_stopTime, 0.0f);
  auto* proc = rig.obj->GetComponent<qp::EffectProc>();
  ASSERT_NE(proc, nullptr);
  ASSERT_EQ(proc->EffectCount(), 1u);
  const float target = rig.spin->SnapAt(t0, 8).target;
  EXPECT_NEAR(proc->Effects()[0]->TotalTime(), 2 * std::abs(t0 - target), 1e-5);

  // The snap takes about 0.42 s, so it has ended by now.
  rig.RunTo(t0 + 0.6);
  EXPECT_FALSE(proc->HasEffects());
  EXPECT_NEAR(rig.Angle(), SpinRig::Wrap(target), 1e-4f);
  rig.RunTo(t0 + 2.0);
  EXPECT_NEAR(rig.Angle(), SpinRig::Wrap(target), 1e-4f) << "the clock no longer turns it";

  rig.spin->Reset();
  EXPECT_EQ(rig.spin->m_stopTime, -1.0f);
  EXPECT_FALSE(rig.spin->m_stopByFX);
  rig.RunTo(eng::Time::GameTime() + 0.1);
  // After Reset the angle is again the clock's own, with the time spent held included.
  EXPECT_NEAR(rig.Angle(), SpinRig::Wrap(static_cast<float>(eng::Time::GameTime())), 1e-4f);
}

TEST(RotateSpin, GradualStopFreezesTheAngle) {
  SpinRig rig;
  rig.RunTo(1.0);
  rig.spin->Stop();
  rig.spin->Stop();  // a second call does not restart the slow-down
  rig.RunTo(1.05);
  const float early = rig.spin->m_stopTime;
  EXPECT_GT(early, 0.0f);
  rig.RunTo(3.0);
  const float a = rig.Angle();
  rig.RunTo(4.0);
  EXPECT_NEAR(rig.Angle(), a, 1e-4f);
  EXPECT_GT(a, SpinRig::Wrap(1.0f)) << "it slowed down rather than stopping at once";
}

TEST(RotateSpin, ResetClearsQueuedEffects) {
  SpinRig rig;
  rig.RunTo(1.0);
  rig.spin->Stop(8);
  rig.spin->Reset();
  EXPECT_FALSE(rig.obj->GetComponent<qp::EffectProc>()->HasEffects());
}

}  // namespace

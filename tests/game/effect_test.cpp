// The effect runner driven through a real main loop (steps of 0.125 s, exact in binary, so
// durations end on known frames), and every effect kind against a fake host for the UI,
// physics and haptic parts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "fx/effect_host.h"
#include "fx/effects.h"
#include "fx/engine_effect_host.h"

namespace {

using eng::Object;
using eng::Vec3;
using qp::Effect;
using qp::EffectProc;

// Every duration in these tests is a whole number of these steps. An effect takes its first step
// at life time 0, so one of n steps is stepped n + 1 times: 0.25 s is 2 steps, seen in frames 1, 2
// and 3.
constexpr float kDt = 0.125f;

// Notes every start and step with the frame and the eased coefficient.
struct Note {
  // A step is noted under the probe's own name and a start under the name plus ".start", so the
  // two can be told apart in one shared list.
  std::string what;
  int64_t frame;
  float coeff;
};
// An effect that changes nothing and only records when the runner calls it. Probes in a test write
// to the same vector, so the order of its entries is the order of the calls, across effects as
// well as within one.
class Probe : public Effect {
 public:
  // With next set, the effect queued behind this one starts together with it instead of waiting
  // for its end.
  Probe(std::string name, std::vector<Note>& notes, float time, bool next = false)
      : Effect(time, next), m_name(std::move(name)), m_notes(notes) {}
  void onStart() override { m_notes.push_back({m_name + ".start", eng::Time::FrameCount(), GetCoeff()}); }
  void Update() override { m_notes.push_back({m_name, eng::Time::FrameCount(), GetCoeff()}); }

 private:
  std::string m_name;
  // Held by reference, so the vector has to exist for as long as the probe can still be started or
  // stepped.
  std::vector<Note>& m_notes;
};

// Stands in for the UI, physics and haptics and records each call. Values that tests check as a
// series are kept as histories, while the two rect positions hold just the latest value, which the
// getters hand back to the effect.
class FakeHost : public qp::EffectHost {
 public:
  void SetOpacity(Object* obj, float alpha) override { opacity[obj].push_back(alpha); }
  // An object named "no-label" plays one without a text component: the call reports failure and
  // leaves no entry.
  bool SetText(Object* obj, const std::string& t) override {
    if (obj->Name() == "no-label") return false;
    text[obj].push_back(t);
    return true;
  }
  // The map lookup creates a missing entry, so this getter never returns an empty optional. The
  // branch for an object without a rect is not reached through this host.
  std::optional<Vec3> AnchoredPosition(Object* obj) override { return anchored[obj]; }
  // Only x and y are given, so the stored z is carried over. A move to (5.77, -0.35, 1/3) from z
  // 0.9 therefore ends at z 0.9.
  bool SetAnchoredPosition(Object* obj, const eng::Vec2& p) override {
    anchored[obj] = Vec3(p, anchored[obj].z);
    return true;
  }
  std::optional<Vec3> RectWorldPosition(Object* obj) override { return rectWorld[obj]; }
  bool SetRectWorldPosition(Object* obj, const Vec3& p) override {
    rectWorld[obj] = p;
    return true;
  }
  // Each requested position is appended; the last entry serves as the body's current position when
  // a test reads it back.
  bool MoveRigidBody(Object* obj, const Vec3& p) override {
    rigidMoves[obj].push_back(p);
    return true;
  }
  void HapticTap(int mode) override { taps.push_back(mode); }
  // The texture is ignored, which lets the tests pass a null one and check just which renderer was
  // asked to swap, and when.
  void SwapSpriteTexture(eng::Component* r, const std::shared_ptr<eng::Texture>&) override { swaps.push_back(r); }

  std::map<Object*, std::vector<float>> opacity;
  std::map<Object*, std::vector<std::string>> text;
  std::map<Object*, Vec3> anchored;
  std::map<Object*, Vec3> rectWorld;
  std::map<Object*, std::vector<Vec3>> rigidMoves;
  std::vector<int> taps;
  std::vector<eng::Component*> swaps;
};

// Gives each test a fresh scene and main loop with one object, "target", that already has a
// runner. Tests queue effects with Add, advance with Frame and then read the notes, the fake host
// or the transform.
class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time is global state. Without the reset, frame numbers would run on from the previous test
    // and expectations such as {1, 2, 3} would fail.
    eng::Time::Reset();
    loop.AddSystem(&effects);
    // The installed host is global too, and effects reach it without being handed it, so it has to
    // be in place before the first frame runs.
    qp::EffectHost::Install(&host);
    obj = scene.CreateObject("target");
    proc = EffectProc::GetProc(obj);
  }
  // Runs before the fixture's members are destroyed, so the global pointer is cleared while the
  // fake host still exists.
  void TearDown() override { qp::EffectHost::Install(nullptr); }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) loop.Frame(kDt);
  }
  // Builds the effect in place and gives the runner ownership. The returned pointer does not own
  // anything, so use it only while the effect is still queued.
  template <class T, class... A>
  T* Add(A&&... args) {
    return proc->AddEffect(std::make_unique<T>(std::forward<A>(args)...));
  }
  // Matches the whole string, so asking for "a" gives its steps without the "a.start" note.
  std::vector<int64_t> FramesOf(const std::string& what) const {
    std::vector<int64_t> out;
    for (const Note& n : notes)
      if (n.what == what) out.push_back(n.frame);
    return out;
  }

  // Has to be declared before the loop, whose constructor takes it.
  eng::Scene scene;
  eng::MainLoop loop{scene};
  qp::EffectSystem effects;
  FakeHost host;
  Object* obj = nullptr;
  EffectProc* proc = nullptr;
  std::vector<Note> notes;
};

// An idle runner answers with null and zero instead of failing, and survives being stepped with
// nothing to do.
TEST_F(EffectTest, EmptyQueueDoesNothing) {
  EXPECT_FALSE(proc->HasEffects());
  EXPECT_EQ(proc->BackEffect(), nullptr);
  EXPECT_EQ(proc->TotalRestTime(), 0.0f);
  Frame(3);
  EXPECT_EQ(EffectProc::GetProc(obj), proc) << "GetProc reuses the object's runner";
}

// With 0.25 s each, "a" has life times 0, 0.125 and 0.25 in frames 1 to 3. It ends in frame 3,
// where "b" takes its own life time 0 step, so neighbours share a frame and the three together
// need 7 frames, not 9.
TEST_F(EffectTest, SequentialEffectsStartInTheFrameTheirPredecessorEnds) {
  Add<Probe>("a", notes, 0.25f);
  Add<Probe>("b", notes, 0.25f);
  Effect* c = Add<Probe>("c", notes, 0.25f);
  EXPECT_EQ(proc->BackEffect(), c);
  Frame(8);
  EXPECT_EQ(FramesOf("a"), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(FramesOf("b.start"), (std::vector<int64_t>{3}));
  EXPECT_EQ(FramesOf("b"), (std::vector<int64_t>{3, 4, 5}));
  EXPECT_EQ(FramesOf("c"), (std::vector<int64_t>{5, 6, 7}));
  EXPECT_FALSE(proc->HasEffects());
  // Every first step sees coefficient 0, every last one exactly 1.
  for (const char* name : {"a", "b", "c"}) {
    // Only the step notes are collected; the start notes carry a coefficient as well and would add
    // an extra entry at the front.
    std::vector<float> coeffs;
    for (const Note& n : notes)
      if (n.what == name) coeffs.push_back(n.coeff);
    EXPECT_EQ(coeffs.front(), 0.0f) << name;
    EXPECT_EQ(coeffs.back(), 1.0f) << name;
  }
}

// "a" and "b" are marked next, so they open a group that "c", which is not, closes. "d" waits for
// "c" alone: 0.25 s puts it in frame 3, although "b" runs to frame 5 and "a", with 8 steps of
// time, to frame 9.
TEST_F(EffectTest, NextGroupStartsTogetherAndItsFollowerWaitsOnlyForTheClosingEffect) {
  Add<Probe>("a", notes, 1.0f, true);
  Add<Probe>("b", notes, 0.5f, true);
  Add<Probe>("c", notes, 0.25f, false);
  Add<Probe>("d", notes, 0.25f, false);
  Add<Probe>("e", notes, 0.25f, false);
  Frame(10);
  EXPECT_EQ(FramesOf("a.start"), (std::vector<int64_t>{1}));
  EXPECT_EQ(FramesOf("b.start"), (std::vector<int64_t>{1}));
  EXPECT_EQ(FramesOf("c.start"), (std::vector<int64_t>{1}));
  EXPECT_EQ(FramesOf("d.start"), (std::vector<int64_t>{3})) << "while a and b still run";
  EXPECT_EQ(FramesOf("e.start"), (std::vector<int64_t>{5}));
  EXPECT_EQ(FramesOf("a").back(), 9);
  EXPECT_EQ(FramesOf("b").back(), 5);
}

// A zero-length effect starts, steps and ends in one frame, so the runner goes straight on to the
// next one. Here it passes two of them in frame 1 and still gives "after" its first step.
TEST_F(EffectTest, ZeroDurationTakesOneStepAndTurnActiveActsAtOnce) {
  Object* child = scene.CreateObject("lid", obj);
  Add<Probe>("z", notes, 0.0f);
  Add<qp::FxTurnActive>(false, 0.0f)->SetTargetObjName("lid");
  Add<Probe>("after", notes, 0.25f);
  Frame();
  EXPECT_EQ(FramesOf("z"), (std::vector<int64_t>{1}));
  // Entry 0 is the note of z's start and entry 1 its single step.
  EXPECT_EQ(notes[1].coeff, 1.0f) << "a zero-length effect lands on its end value";
  EXPECT_FALSE(child->ActiveSelf());
  EXPECT_EQ(FramesOf("after"), (std::vector<int64_t>{1}));
  // Only "after" is left, as it still has 0.25 s to run.
  EXPECT_EQ(proc->EffectCount(), 1u);
}

// The 0.25 s end in the third frame, so after two frames the panel must still be hidden. It also
// shows that an inactive child can be found by name.
TEST_F(EffectTest, TurnActiveActsOnlyAtItsEnd) {
  Object* child = scene.CreateObject("panel", obj);
  child->SetActive(false);
  Add<qp::FxTurnActive>(true, 0.25f)->SetTargetObjName("panel");
  Frame(2);
  EXPECT_FALSE(child->ActiveSelf());
  Frame();
  EXPECT_TRUE(child->ActiveSelf());
}

// The function effect is marked next, so whatever is queued behind it may start at once. The
// runner must therefore notice an effect appended while it is walking the queue, and the queue
// must tolerate growing during a step.
TEST_F(EffectTest, EffectQueuedDuringAStepIsReachedInTheSameFrame) {
  proc->AddEffect(std::make_unique<qp::FxMoveFunc>(
      [this](const Vec3&, eng::Transform&, Effect& fx) {
        // Life time 0 occurs in the first step only; without this test every further step would
        // queue another probe.
        if (fx.GetLifeTime() == 0) Add<Probe>("late", notes, 0.25f);
      },
      0.5f, true));
  Frame();
  EXPECT_EQ(FramesOf("late"), (std::vector<int64_t>{1}));
}

// A group counts with its longest member: max(1.0, 0.5) + 2.0 = 3.0. An effect marked next with
// nothing behind it leaves its group open, and such a group adds nothing.
TEST_F(EffectTest, TotalRestTimeSumsGroupsAndIgnoresAnOpenTail) {
  Add<Probe>("a", notes, 1.0f, true);
  Add<Probe>("b", notes, 0.5f, false);
  Add<Probe>("c", notes, 2.0f, false);
  EXPECT_FLOAT_EQ(proc->TotalRestTime(), 3.0f);
  Frame(3);  // a and b started at 0.125 and have run 0.25 s
  EXPECT_FLOAT_EQ(proc->TotalRestTime(), 0.75f + 2.0f);
  // Empties the queue so that the open group is the only thing left to count.
  proc->ClearEffects();
  Add<Probe>("tail", notes, 1.0f, true);
  EXPECT_EQ(proc->TotalRestTime(), 0.0f);
}

// An empty name means the runner's own object. Otherwise only direct children are compared, with
// case, and the first match wins: "deep" is a grandchild and "C" differs in case, so both give
// null.
TEST_F(EffectTest, TargetByNameIsTheFirstDirectChildOfThatName) {
  Object* a = scene.CreateObject("a", obj);
  scene.CreateObject("deep", a);
  Object* c1 = scene.CreateObject("c", obj);
  scene.CreateObject("c", obj);
  struct Case {
    const char* name;
    Object* expected;
  };
  const Case cases[] = {{"", obj}, {"c", c1}, {"a", a}, {"deep", nullptr}, {"C", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No frame runs in this test, so the target is looked up through the getter alone and the
    // queued effects never start.
    Effect* fx = Add<Effect>(1.0f);
    fx->SetTargetObjName(c.name);
    EXPECT_EQ(fx->GetTargetObj(), c.expected);
  }
  Effect* fx = Add<Effect>(1.0f);
  fx->SetTargetObjName("later");
  EXPECT_EQ(fx->GetTargetObj(), nullptr);
  Object* later = scene.CreateObject("later", obj);
  EXPECT_EQ(fx->GetTargetObj(), later) << "the search repeats until a child matches";
}

// The clearing effect is marked next, so without the clear the zero-length effect behind it would
// hide the lid in the same frame. The runner has to stop walking a queue that was emptied from
// inside a callback.
TEST_F(EffectTest, ClearEffectsFromInsideAStepStopsEverything) {
  Object* lid = scene.CreateObject("lid", obj);
  proc->AddEffect(std::make_unique<qp::FxMoveFunc>(
      [this](const Vec3&, eng::Transform&, Effect&) { proc->ClearEffects(); }, 1.0f, true));
  Add<qp::FxTurnActive>(false, 0.0f)->SetTargetObjName("lid");
  Frame(2);
  EXPECT_FALSE(proc->HasEffects());
  EXPECT_TRUE(lid->ActiveSelf()) << "a cleared effect never acts";
}

// A negative duration means no end: the coefficient stays 0, so the scale keeps its start value 1
// and never moves towards 3. As the effect is not marked next, it holds back everything behind it.
TEST_F(EffectTest, NegativeDurationHoldsItsStartValueAndBlocksUntilCleared) {
  auto* scale = Add<qp::FxScale>(1.0f, 3.0f, -1.0f);
  Add<Probe>("blocked", notes, 0.25f);
  // 20 frames are 2.5 s, well beyond the 1 s that the number would give without its sign.
  Frame(20);
  EXPECT_EQ(scale->GetCoeff(), 0.0f);
  EXPECT_FALSE(scale->IsEnd());
  EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(1.0f));
  EXPECT_TRUE(FramesOf("blocked").empty());
  proc->ClearEffects();
  EXPECT_FALSE(proc->HasEffects());
}

// Life time follows the clock and not the number of steps taken. The move starts in frame 1, is
// hidden for 8 frames and steps again in frame 10 at 1.125 s, past its 0.5 s, so that single step
// goes right to the end value.
TEST_F(EffectTest, HiddenRunnerDoesNotStepAndCatchesUpWhenShown) {
  Add<qp::FxMove>(Vec3(0, 4, 0), 0.5f);
  Frame();
  obj->SetActive(false);
  Frame(8);
  EXPECT_EQ(obj->GetTransform().LocalPosition(), Vec3(0)) << "no step while hidden";
  obj->SetActive(true);
  Frame();
  EXPECT_EQ(obj->GetTransform().LocalPosition(), Vec3(0, 4, 0)) << "the hidden time has elapsed";
  EXPECT_FALSE(proc->HasEffects());
}

// Copying an object copies the runner component but not its queue, so a copy does not replay
// effects meant for the original.
TEST_F(EffectTest, CopiedObjectGetsAnEmptyRunner) {
  Add<Probe>("a", notes, 1.0f);
  Object* copy = scene.Instantiate(obj);
  EffectProc* copied = copy->GetComponent<EffectProc>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->HasEffects());
}

// Given just an end value, the effect reads its start value when it starts and not when it is
// queued. A scale of 1 read at queueing would make the first check fail.
TEST_F(EffectTest, ScaleWithOneValueStartsFromTheScaleAtItsStart) {
  // The plain base effect changes nothing and serves as a pause, here until frame 3.
  Add<Effect>(0.25f);
  Add<qp::FxScale>(2.0f, 0.5f);
  obj->GetTransform().SetLocalScale(Vec3(4.0f));  // after queueing, before the start
  Frame(3);                                       // the pause ends, the scale takes its first step
  EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(4.0f));
  // Frame 5 is 0.25 s into the 0.5 s scale. The test asks only for a value between the ends, so it
  // does not depend on the easing curve.
  Frame(2);
  const float mid = obj->GetTransform().LocalScale().x;
  EXPECT_LT(mid, 4.0f);
  EXPECT_GT(mid, 2.0f);
  Frame(2);
  EXPECT_EQ(obj->GetTransform().LocalScale(), Vec3(2.0f));
}

// The format may use {0} more than once, and each one is replaced. Counting down through zero into
// negative numbers works too.
TEST_F(EffectTest, ScoreCountsOnTheLabelWithItsFormat) {
  Add<qp::FxScore>(0, 10, 0.5f);
  Object* other = scene.CreateObject("other");
  EffectProc::GetProc(other)->AddEffect(std::make_unique<qp::FxScore>("SCORE: {0} ({0})", 5, -5, 0.25f));
  Frame(6);
  const auto& shown = host.text[obj];
  // 0.5 s give five steps in frames 1 to 5. The sixth frame must not write the label again.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown.front(), "0");
  EXPECT_EQ(shown.back(), "10");
  // The values between are eased and rounded, so only their order is checked: the count may pause
  // on a number but not go back.
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(std::stoi(shown[i - 1]), std::stoi(shown[i]));
  EXPECT_EQ(host.text[other].front(), "SCORE: 5 (5)");
  EXPECT_EQ(host.text[other].back(), "SCORE: -5 (-5)");
  // An object without a label is skipped, and the count still ends.
  Object* bare = scene.CreateObject("no-label");
  EffectProc* bareProc = EffectProc::GetProc(bare);
  bareProc->AddEffect(std::make_unique<qp::FxScore>(0, 3, 0.25f));
  Frame(3);
  EXPECT_FALSE(bareProc->HasEffects());
  // The lookup creates an empty list if the fake never stored a text, so this holds when nothing
  // was recorded.
  EXPECT_TRUE(host.text[bare].empty());
}

// Setting the value on start as well as in the first step, at coefficient 0, gives the start alpha
// twice.
TEST_F(EffectTest, OpacityIsSetOnStartThenEased) {
  Add<qp::FxOpacity>(1.0f, 0.2f, 0.25f);
  Frame(3);
  const auto& alphas = host.opacity[obj];
  ASSERT_EQ(alphas.size(), 4u);  // onStart, then three steps
  EXPECT_EQ(alphas[0], 1.0f);
  EXPECT_EQ(alphas[1], 1.0f);
  EXPECT_GT(alphas[2], 0.2f);
  EXPECT_EQ(alphas[3], 0.2f);
}

// This effect has a fixed length and is marked next by itself, which is why "beside" starts in the
// same frame.
TEST_F(EffectTest, GravityFallsForTwoSecondsBesideWhatFollows) {
  obj->GetTransform().SetPosition(Vec3(0, 10, 0));
  auto* fall = Add<qp::FxGravity>(Vec3(1, 0.2f, 0));
  EXPECT_TRUE(fall->IsNext());
  EXPECT_EQ(fall->TotalTime(), 2.0f);
  Add<Probe>("beside", notes, 0.125f);
  Frame();
  EXPECT_EQ(FramesOf("beside"), (std::vector<int64_t>{1}));
  // The velocity is reduced before the move: 0.2 - 0.5 * 0.125 = 0.1375, so the first frame takes
  // y from 10 to 10.1375.
  const float vy = 0.2f - 0.5f * kDt;
  EXPECT_FLOAT_EQ(obj->GetTransform().Position().x, 1.0f) << "moved by the velocity per frame";
  EXPECT_FLOAT_EQ(obj->GetTransform().Position().y, 10.0f + vy);
  // Frame 16 is at life time 1.875 and still moves. Frame 17 reaches 2.0 and only ends the effect,
  // so x has gone 16 times 1 unit.
  Frame(15);  // 2 s in all: the 17th frame would be past the end
  EXPECT_TRUE(proc->HasEffects());
  Frame();
  EXPECT_FALSE(proc->HasEffects());
  EXPECT_FLOAT_EQ(obj->GetTransform().Position().x, 16.0f) << "no move on the frame it ends";
}

TEST_F(EffectTest, VibroTapsEveryFrameWhileItRuns) {
  struct Case {
    int mode;
    float time;
    size_t taps;
  };
  const Case cases[] = {{0, 0.5f, 4}, {2, 0.25f, 2}, {1, 0.0f, 0}, {7, 0.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    host.taps.clear();
    Add<qp::FxVibro>(c.mode, c.time, false);
    // Six frames outlast the longest case, which takes five, so the next case starts on an empty
    // queue.
    Frame(6);
    EXPECT_EQ(host.taps.size(), c.taps);
    for (int m : host.taps) EXPECT_EQ(m, c.mode);
  }
  host.taps.clear();
  Add<qp::FxVibro>(0, -1.0f, false);
  Frame(10);
  EXPECT_EQ(host.taps.size(), 10u) << "a never-ending run taps until cleared";
  proc->ClearEffects();
  Frame(2);
  EXPECT_EQ(host.taps.size(), 10u);
}

// The effect outlives the renderer it was given, so it must find out at its end whether that one
// still exists.
TEST_F(EffectTest, ChangeTextureSwapsAtTheEndAndSkipsAGoneRenderer) {
  struct Renderer : eng::Component {
    ENG_COMPONENT(Renderer)
  };
  auto* r = obj->AddComponent<Renderer>();
  Add<qp::FxChangeTexture>(r, nullptr, 0.25f);
  Frame(2);
  EXPECT_TRUE(host.swaps.empty());
  Frame();
  EXPECT_EQ(host.swaps, (std::vector<eng::Component*>{r}));
  // Starts in frame 4 and would swap in frame 6. The list staying at one entry shows that it ended
  // without calling the host.
  Add<qp::FxChangeTexture>(r, nullptr, 0.25f);
  scene.Destroy(r);  // gone at the end of the next frame, before the effect ends
  Frame(3);
  EXPECT_FALSE(proc->HasEffects());
  EXPECT_EQ(host.swaps.size(), 1u);
}

// Each interpolating kind, with awkward values, sits strictly between its ends before the last
// frame and exactly on its end value on the frame it ends (0.375 s = 3 frames after its start).
TEST_F(EffectTest, EveryKindLandsExactlyOnItsEndValue) {
  Object* goal = scene.CreateObject("goal");
  goal->GetTransform().SetPosition(Vec3(0.3f, -7.1f, 2.9f));
  const Vec3 p0(0.1f, 0.7f, -3.3f);
  // One third has no exact binary form, and start + (end - start) can round to a neighbour of the
  // end. The exact comparison below thus fails for an effect that only interpolates up to its last
  // step.
  const Vec3 p1(5.77f, -0.35f, 1.0f / 3.0f);
  struct Kind {
    const char* name;
    // Queueing is put in a function so that it happens inside the loop, after the object has been
    // reset, and the kinds run one at a time.
    std::function<void()> queue;
    std::function<Vec3()> read;
    Vec3 end;
  };
  const Kind kinds[] = {
      {"FxMoveTo world", [&] { Add<qp::FxMoveTo>(p1, false, 0.375f); }, [&] { return obj->GetTransform().Position(); },
       p1},
      {"FxMoveTo local", [&] { Add<qp::FxMoveTo>(p1, true, 0.375f); },
       [&] { return obj->GetTransform().LocalPosition(); }, p1},
      {"FxMoveTo goal",
       [&] {
         // The goal itself moves by (1, 1, 1) and arrives one frame before the chaser ends.
         // Landing on (1.3, -6.1, 3.9) shows that the goal is read while running and not once at
         // the start.
         Add<qp::FxMoveTo>(goal, false, 0.375f);
         Object* g = goal;
         EffectProc::GetProc(g)->AddEffect(std::make_unique<qp::FxMove>(Vec3(1, 1, 1), 0.25f));
       },
       [&] { return obj->GetTransform().Position(); }, Vec3(1.3f, -6.1f, 3.9f)},
      {"FxMove", [&] { Add<qp::FxMove>(p1, 0.375f); }, [&] { return obj->GetTransform().LocalPosition(); }, p0 + p1},
      {"FxScale", [&] { Add<qp::FxScale>(Vec3(0.1f), p1, 0.375f); }, [&] { return obj->GetTransform().LocalScale(); },
       p1},
      {"FxMoveRigidTo", [&] { Add<qp::FxMoveRigidTo>(p1, 0.375f); }, [&] { return host.rigidMoves[obj].back(); }, p1},
      {"FxMoveToRectTransf", [&] { Add<qp::FxMoveToRectTransf>(p1, 0.375f); }, [&] { return host.rectWorld[obj]; }, p1},
      {"FxMoveToAnchred", [&] { Add<qp::FxMoveToAnchred>(p1, 0.375f); }, [&] { return host.anchored[obj]; },
       Vec3(p1.x, p1.y, 0.9f)},
      {"FxOpacity", [&] { Add<qp::FxOpacity>(0.9f, 0.13f, 0.375f); }, [&] { return Vec3(host.opacity[obj].back()); },
       Vec3(0.13f)},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // All the kinds share one object, so each starts from the same position, scale and rect values
    // whatever the last one left behind.
    obj->GetTransform().SetPosition(p0);
    obj->GetTransform().SetLocalScale(Vec3(1));
    host.anchored[obj] = Vec3(-2.0f, 3.0f, 0.9f);
    host.rectWorld[obj] = p0;
    k.queue();
    // These steps are at 0, 0.125 and 0.25 s of 0.375, so the end value is not due yet; the fourth
    // frame brings it.
    Frame(3);
    const Vec3 before = k.read();
    EXPECT_NE(before, k.end);
    Frame();
    EXPECT_EQ(k.read(), k.end);
    EXPECT_FALSE(proc->HasEffects());
    Frame();
    EXPECT_EQ(k.read(), k.end) << "nothing moves once it has ended";
  }
}

TEST_F(EffectTest, RotationsLandOnTheirEndAngles) {
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared with 1.
  auto near = [](const eng::Quat& a, const eng::Quat& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-6f; };
  struct Kind {
    const char* name;
    std::function<void()> queue;
    eng::Quat end;
  };
  const Vec3 start(10, 20, 30);
  const eng::Quat qTo = glm::normalize(eng::Quat(0.3f, -0.5f, 0.7f, 0.1f));
  // The single-axis kinds must leave the other two angles alone: turning x to 75.5 keeps 20 and 30
  // from the start angles.
  const Kind kinds[] = {
      {"FxRotateX", [&] { Add<qp::FxRotateX>(10.0f, 75.5f, 0.375f); }, eng::EulerDegrees(75.5f, 20, 30)},
      {"FxRotateY", [&] { Add<qp::FxRotateY>(20.0f, 200.25f, 0.375f); }, eng::EulerDegrees(10, 200.25f, 30)},
      {"FxRotateZ", [&] { Add<qp::FxRotateZ>(30.0f, -45.0f, 0.375f); }, eng::EulerDegrees(10, 20, -45)},
      {"FxRotateXYZ", [&] { Add<qp::FxRotateXYZ>(start, Vec3(1, 2, 3), 0.375f); }, eng::EulerDegrees(1, 2, 3)},
      {"FxRotateXYZQ", [&] { Add<qp::FxRotateXYZQ>(eng::EulerDegrees(start), qTo, true, 0.375f); }, qTo},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    obj->GetTransform().SetLocalEulerAngles(start);
    k.queue();
    Frame();
    EXPECT_TRUE(near(obj->GetTransform().LocalRotation(), eng::EulerDegrees(start))) << "first step: start angles";
    Frame(2);
    EXPECT_FALSE(near(obj->GetTransform().LocalRotation(), k.end));
    Frame();
    EXPECT_TRUE(near(obj->GetTransform().LocalRotation(), k.end));
    EXPECT_FALSE(proc->HasEffects());
  }
  // The quaternion kind sets the exact end value, in world space when asked.
  Object* child = scene.CreateObject("child", obj);
  // With the parent turned by 90 degrees, local and world rotation of the child differ, so the
  // check fails if the effect sets the wrong one.
  obj->GetTransform().SetLocalEulerAngles(Vec3(0, 90, 0));
  auto* spin = Add<qp::FxRotateXYZQ>(eng::Quat(1, 0, 0, 0), qTo, false, 0.25f);
  spin->SetTargetObjName("child");
  Frame(3);
  EXPECT_TRUE(near(child->GetTransform().Rotation(), qTo));
}

// The game's host against the engine's UI components.
TEST_F(EffectTest, EngineHostFadesImagesBeforeGroupsAndWritesLabels) {
  // Replaces the fake for this test, so the effects work on real components and the results are
  // read from those.
  qp::EngineEffectHost engineHost;
  qp::EffectHost::Install(&engineHost);
  auto* image = obj->AddComponent<eng::UIImage>();
  // The colour parts are distinct so that the check at the end shows the fade changes alpha alone.
  image->SetColor(eng::Color(0.2f, 0.4f, 0.6f, 1));
  auto* group = obj->AddComponent<eng::CanvasGroup>();
  Object* panel = scene.CreateObject("panel");
  auto* panelGroup = panel->AddComponent<eng::CanvasGroup>();
  Object* label = scene.CreateObject("label");
  auto* text = label->AddComponent<eng::UIText>();
  Object* rect = scene.CreateObject("rect");
  auto* rectTransform = rect->AddComponent<eng::RectTransform>();

  Add<qp::FxOpacity>(1.0f, 0.25f, 0.25f);
  EffectProc::GetProc(panel)->AddEffect(std::make_unique<qp::FxOpacity>(1.0f, 0.5f, 0.25f));
  EffectProc::GetProc(label)->AddEffect(std::make_unique<qp::FxScore>("x{0}", 0, 7, 0.25f));
  EffectProc::GetProc(rect)->AddEffect(std::make_unique<qp::FxMoveToAnchred>(Vec3(30, -40, 0), 0.25f));
  // All four effects last 0.25 s and run on separate runners side by side, so each is on its end
  // value in the third frame.
  Frame(3);
  EXPECT_EQ(image->GetColor(), eng::Color(0.2f, 0.4f, 0.6f, 0.25f));
  EXPECT_EQ(group->Alpha(), 1.0f) << "the image takes the alpha, not the group";
  EXPECT_EQ(panelGroup->Alpha(), 0.5f);
  EXPECT_EQ(text->Text(), "x7");
  EXPECT_EQ(rectTransform->AnchoredPosition(), eng::Vec2(30, -40));
}

}  // namespace

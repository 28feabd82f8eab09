// Objects, components, templates and destruction driven through a real main loop.
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/time.h"

namespace {

using eng::Object;
using eng::Ref;

// Components cannot reach the fixture, so they write through this pointer. While it is null, notes
// are dropped.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// Lifecycle calls go to the log, but the per-frame ones are only counted; otherwise updates would
// bury the entry that log.back() is meant to find.
class Recorder : public eng::Component {
  ENG_COMPONENT(Recorder)
 public:
  std::string tag = "r";
  void Awake() override { Note(tag + ".Awake"); }
  void OnEnable() override { Note(tag + ".OnEnable"); }
  void Start() override { Note(tag + ".Start"); }
  void FixedUpdate() override { ++fixedSteps; }
  void Update() override { ++updates; }
  void OnDisable() override { Note(tag + ".OnDisable"); }
  void OnDestroy() override { Note(tag + ".OnDestroy"); }
  int fixedSteps = 0;
  int updates = 0;
};

// A finish-like component: a reference to its own core child and one to something outside.
class Finish : public eng::Component {
  ENG_COMPONENT(Finish)
 public:
  Ref<Object> m_core;
  Ref<Recorder> m_coreRecorder;
  Ref<Object> m_outside;
  // References inside a container have to be remapped one by one, just like the plain members.
  std::vector<Ref<Object>> m_parts;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Time::Reset();
    g_log = &log;
  }
  // The scene is destroyed after TearDown, so whatever its components still report then is
  // dropped.
  void TearDown() override { g_log = nullptr; }
  void Frame() { loop.Frame(1.0f / 60.0f); }

  // Declared first and so destroyed last, after the loop and the scene.
  std::vector<std::string> log;
  eng::Scene scene;
  eng::MainLoop loop{scene};
};

TEST_F(SceneTest, LifecycleRunsInOrderAndStartWaitsForTheFrame) {
  Object* o = scene.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent, before it returns; Start is left to the next
  // frame.
  EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  EXPECT_EQ(r->updates, 0);
  Frame();
  EXPECT_EQ(log.back(), "r.Start");
  // Start and the first Update fall in the same frame.
  EXPECT_EQ(r->updates, 1);
  o->SetActive(false);
  EXPECT_EQ(log.back(), "r.OnDisable");
  Frame();
  EXPECT_EQ(r->updates, 1) << "an inactive object is not updated";
  o->SetActive(true);
  EXPECT_EQ(log.back(), "r.OnEnable");
  scene.Destroy(o);
  Frame();
  EXPECT_EQ(log.back(), "r.OnDestroy");
}

TEST_F(SceneTest, FixedStepsFollowTheAccumulatedTime) {
  auto* r = scene.CreateObject("o")->AddComponent<Recorder>();
  for (int i = 0; i < 60; ++i) Frame();  // one second at 60 fps
  // Fifty steps in one second mean a fixed step of 0.02 s. That is longer than a frame of 0.0167
  // s, so some frames run no step.
  EXPECT_EQ(r->fixedSteps, 50);
  EXPECT_EQ(r->updates, 60);
}

TEST_F(SceneTest, InstantiateRemapsReferencesIntoTheCopy) {
  Object* outside = scene.CreateObject("ball");
  Object* tmpl = scene.CreateTemplate("finish");
  // The tree is finish with the children core and a, and b below core. The two parts lie at
  // different depths, so remapping has to reach past direct children.
  Object* core = scene.CreateObject("core", tmpl);
  auto* coreRec = core->AddComponent<Recorder>();
  Object* partA = scene.CreateObject("a", tmpl);
  Object* partB = scene.CreateObject("b", core);
  auto* f = tmpl->AddComponent<Finish>();
  f->m_core = core;
  f->m_coreRecorder = coreRec;
  f->m_outside = outside;
  f->m_parts = {partA, partB};
  EXPECT_TRUE(log.empty()) << "components of a template do not wake";

  Object* copy = scene.Instantiate(tmpl);
  auto* cf = copy->GetComponent<Finish>();
  ASSERT_NE(cf, nullptr);
  ASSERT_NE(cf->m_core.Get(), nullptr);
  EXPECT_NE(cf->m_core.Get(), core);
  EXPECT_EQ(cf->m_core->Parent(), copy);
  // A component reference must lead to the component on the copied core, not to the one on the
  // template.
  EXPECT_EQ(cf->m_coreRecorder.Get(), cf->m_core->GetComponent<Recorder>());
  EXPECT_EQ(cf->m_outside.Get(), outside) << "references out of the template stay";
  ASSERT_EQ(cf->m_parts.size(), 2u);
  EXPECT_EQ(cf->m_parts[0]->Parent(), copy);
  EXPECT_EQ(cf->m_parts[1]->Parent(), cf->m_core.Get());
  EXPECT_EQ(f->m_core.Get(), core) << "the template keeps its own references";
  // One pair of entries: the template holds a single Recorder, and the copy's Finish logs nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"})) << "the copy wakes";
  EXPECT_TRUE(copy->ActiveInHierarchy());
  EXPECT_FALSE(tmpl->ActiveInHierarchy());
}

TEST_F(SceneTest, DestroyedHandlesReadEmptyAfterTheFrameEnds) {
  Object* parent = scene.CreateObject("p");
  Object* child = scene.CreateObject("c", parent);
  auto* rec = child->AddComponent<Recorder>();
  // Handles to the parent, the child and the child's component, because destroying the parent must
  // empty all three.
  Ref<Object> hp = parent, hc = child;
  Ref<Recorder> hr = rec;
  scene.Destroy(parent);
  EXPECT_TRUE(hp) << "destruction waits for the end of the frame";
  Frame();
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hr);
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(SceneTest, TimedDestroyWaitsForItsSeconds) {
  Ref<Object> h = scene.CreateObject("debris");
  scene.Destroy(h.Get(), 1.0f);
  // 59 frames are 0.983 s. Frame 60 lands on 1 s give or take rounding, so two more frames are run
  // before the handle must be empty.
  for (int i = 0; i < 59; ++i) Frame();
  EXPECT_TRUE(h);
  Frame();
  Frame();
  EXPECT_FALSE(h);
}

TEST_F(SceneTest, TransformsComposeThroughTheParentChain) {
  Object* p = scene.CreateObject("p");
  Object* c = scene.CreateObject("c", p);
  p->GetTransform().SetLocalPosition({0, 10, 0});
  // A turn of 90 degrees about y takes the child's (1, 0, 0) to (0, 0, -1); adding the parent's
  // (0, 10, 0) gives (0, 10, -1).
  p->GetTransform().SetLocalEulerAngles({0, 90, 0});
  c->GetTransform().SetLocalPosition({1, 0, 0});
  const eng::Vec3 w = c->GetTransform().Position();
  EXPECT_NEAR(w.x, 0, 1e-5);
  EXPECT_NEAR(w.y, 10, 1e-5);
  EXPECT_NEAR(w.z, -1, 1e-5);
  c->SetParent(nullptr);  // keeps its world pose
  EXPECT_NEAR(c->GetTransform().Position().z, -1, 1e-5);
  // Without a parent the local position equals the world position, so the local y has to change
  // from 0 to 10.
  EXPECT_NEAR(c->GetTransform().LocalPosition().y, 10, 1e-5);
}

TEST_F(SceneTest, FindsComponentsOnChildrenAndAncestors) {
  Object* root = scene.CreateObject("root");
  Object* mid = scene.CreateObject("mid", root);
  Object* leaf = scene.CreateObject("leaf", mid);
  auto* rr = root->AddComponent<Recorder>();
  auto* lr = leaf->AddComponent<Recorder>();
  // The search starts at the object itself: leaf finds its own recorder, while mid has none and
  // goes up to root.
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), lr);
  EXPECT_EQ(mid->GetComponentInParent<Recorder>(), rr);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), lr);
  leaf->SetActive(false);
  // Inactive objects are passed over unless the argument is true.
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(true), lr);
  // The search by name goes below direct children and finds leaf although it is inactive.
  EXPECT_EQ(root->FindDescendant("leaf"), leaf);
}

}  // namespace

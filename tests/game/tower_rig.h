// A small tower scene for tests: Scene + MainLoop + PhysicsWorld + effect runners stepped in
// frames of 1/60 s, a six-part ring template from the real template maker, and stand-ins for
// the ball, its ink, the finish and the funnel that record what the tower asks of them.
#pragma once
#include <string>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "fx/effect_proc.h"
#include "tower/figure.h"
#include "tower/figure_part.h"
#include "tower/ring_events.h"
#include "tower/ring_template.h"
#include "tower/tower_links.h"

namespace tower_test {

// Stands in for the ball's movement. Tests set the two flags directly, and the tower's calls are
// visible in lastKill and wallHits.
class FakeMover : public eng::Component, public qp::RingBallMover {
  ENG_COMPONENT(FakeMover)
 public:
  bool moved = false;
  bool stopped = false;
  eng::Vec3 lastKill{0, 100, 0};
  int wallHits = 0;

  bool isMoved() const override { return moved; }
  bool isStopped() const override { return stopped; }
  eng::Vec3 GetLastKillPos() const override { return lastKill; }
  void SetLastKillPos(const eng::Vec3& pos) override { lastKill = pos; }
  void BallWall() override { ++wallHits; }
};

// The tower reads its state from plain fields that a test may change between frames; only
// killCounter is also written through the interface.
class FakeBall : public eng::Component, public qp::RingBall {
  ENG_COMPONENT(FakeBall)
 public:
  bool killed = false;
  bool fire = false;
  int killCounter = 0;
  eng::Color color{0.2f, 0.4f, 0.6f, 0.8f};

  bool IsKilled() const override { return killed; }
  bool IsFireMode() const override { return fire; }
  int GetKillCounter() const override { return killCounter; }
  void SetKillCounter(int count) override { killCounter = count; }
  eng::Color GetColor() const override { return color; }
};

// Counts Build calls and keeps the last color, so a test can tell a dot that was never built from
// one built twice.
class FakeDot : public eng::Component, public qp::RingInkDot {
  ENG_COMPONENT(FakeDot)
 public:
  int builds = 0;
  eng::Color color;
  void Build(const eng::Color& c) override {
    ++builds;
    color = c;
  }
};

// InkTemplate returns null until m_prefInq is set; TowerRig::Ball sets it to the shared dot
// template.
class FakeInq : public eng::Component, public qp::RingInkSource {
  ENG_COMPONENT(FakeInq)
 public:
  eng::Ref<eng::Object> m_prefInq;
  const eng::Object* InkTemplate() const override { return m_prefInq.Get(); }
};

class FakeFinish : public eng::Component, public qp::TowerFinish {
  ENG_COMPONENT(FakeFinish)
 public:
  int colorCalls = 0;
  eng::Color color;
  bool transparent = false;
  bool glassDisabled = false;
  void SetColor(const eng::Color& c, bool t) override {
    ++colorCalls;
    color = c;
    transparent = t;
  }
  void DisableGlass() override { glassDisabled = true; }
};

class FakeFunnel : public eng::Component, public qp::TowerFunnel {
  ENG_COMPONENT(FakeFunnel)
 public:
  int resets = 0;
  void Reset() override { ++resets; }
};

inline qp::RingShape SixParts() {
  qp::RingShape s;
  s.name = "six";
  s.parts = 6;
  return s;
}

// Time, physics layers, the random state and the ring events are global, so the constructor resets
// them and only one rig may exist at a time: a second one would take over the event handlers, and
// its destructor would clear them.
struct TowerRig {
  explicit TowerRig(const qp::RingShape& shape = SixParts()) : shape(shape) {
    eng::Time::Reset();
    eng::Physics::ResetLayers();
    killedLayer = eng::Physics::AddLayer("KILLED");
    // A fixed seed makes the random draws the same in every run, whatever test ran before.
    eng::Random::InitState(7);
    // This pointer is static, so a material from an earlier rig would otherwise carry over into
    // this one.
    qp::FigurePart::_wallMaterial = nullptr;
    qp::RingEvents::onBrickCrash = [this] { ++crashes; };
    qp::RingEvents::playSound = [this](const std::string& name, float, float) { sounds.push_back(name); };
    loop.AddSystem(&world);
    loop.AddSystem(&effects);
    ringMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ring");
    ringTemplate = qp::MakeRingTemplate(scene, shape, ringMaterial);
    tower = scene.CreateObject("tower");
    core = scene.CreateObject("core", tower);
  }
  // The handlers capture this rig and must not outlive it. hasGifts is not set by the constructor,
  // but a test may set it, so it is cleared here as well.
  ~TowerRig() {
    qp::RingEvents::onBrickCrash = nullptr;
    qp::RingEvents::playSound = nullptr;
    qp::TowerLinks::hasGifts = nullptr;
    qp::FigurePart::_wallMaterial = nullptr;
    eng::Physics::ResetLayers();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Frame(1.0f / 60.0f);
  }
  // Frames until `seconds` of game time have run (to within a frame).
  void RunFor(double seconds) {
    // The 1e-9 slack keeps rounding in the summed frame times from adding one frame too many. The
    // loop ends only if game time advances, so do not call it with a time scale of zero.
    const double end = eng::Time::GameTime() + seconds;
    while (eng::Time::GameTime() + 1e-9 < end) loop.Frame(1.0f / 60.0f);
  }

  // A ring of the template under the core, built with Figure::SetColors.
  qp::Figure* Ring(const eng::Vec3& localPos = eng::Vec3(0), const eng::Color& c = eng::Color(1, 0, 0, 1)) {
    eng::Object* o = scene.Instantiate(ringTemplate, core);
    o->GetTransform().SetLocalPosition(localPos);
    auto* ring = o->GetComponent<qp::Figure>();
    ring->SetColors(c);
    return ring;
  }

  // The player's ball (mover, body, ink) or, without a mover, an extra ball.
  eng::Object* Ball(const eng::Vec3& pos, bool withMover = true) {
    eng::Object* o = scene.CreateObject("ball");
    o->GetTransform().SetPosition(pos);
    auto* body = o->AddComponent<eng::RigidBody>();
    // Without gravity the ball stays where the test puts it until something else moves it.
    body->SetUseGravity(false);
    o->AddComponent<eng::SphereCollider>()->SetRadius(qp::TowerLayout::kBallRadius);
    if (withMover) o->AddComponent<FakeMover>();
    o->AddComponent<FakeBall>();
    // The dot template is made with the first ball and shared by later ones.
    if (!dotTemplate) {
      dotTemplate = scene.CreateTemplate("dot");
      dotTemplate->AddComponent<FakeDot>();
    }
    o->AddComponent<FakeInq>()->m_prefInq = dotTemplate;
    return o;
  }

  std::vector<FakeDot*> Dots() const {
    std::vector<FakeDot*> dots;
    // Template roots are skipped so that the FakeDot on dotTemplate itself is not counted as ink
    // the tower has placed.
    for (eng::Object* root : scene.Roots())
      if (!root->IsTemplate()) root->GetComponentsInChildren(dots);
    return dots;
  }

  qp::RingShape shape;
  // Declared before the loop and the physics world because both are constructed from it; members
  // are destroyed in reverse, so the scene also outlives them.
  eng::Scene scene;
  eng::MainLoop loop{scene};
  eng::PhysicsWorld world{scene};
  qp::EffectSystem effects;
  int killedLayer = -1;
  int crashes = 0;
  std::vector<std::string> sounds;
  eng::MaterialPtr ringMaterial;
  eng::Object* ringTemplate = nullptr;
  eng::Object* dotTemplate = nullptr;
  eng::Object* tower = nullptr;
  eng::Object* core = nullptr;
};

}  // namespace tower_test

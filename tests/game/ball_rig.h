// A small ball scene for tests: Scene + MainLoop + PhysicsWorld + effect runners, an effect
// host that moves rigid bodies as the game's does, the real ball (rigid body, collider,
// BallMover, Ball, ink) wearing a skin built from a BallSkinDesc, and real rings from the
// tower's template maker placed under the ball's line.
#pragma once
#include <vector>

#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "ball/ball_skin_models.h"
#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/decal.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effect_host.h"
#include "fx/effect_proc.h"
#include "tower/figure.h"
#include "tower/figure_part.h"
#include "tower/inq.h"
#include "tower/ring_events.h"
#include "tower/ring_template.h"

namespace ball_test {

class BodyMover : public qp::EffectHost {
 public:
  bool MoveRigidBody(eng::Object* obj, const eng::Vec3& p) override {
    auto* rb = obj->GetComponent<eng::RigidBody>();
    if (!rb) return false;
    rb->MovePosition(p);
    return true;
  }
};

struct BallRig {
  explicit BallRig(float frameDt = 1.0f / 60.0f, const qp::BallSkinDesc& skin = {}) : dt(frameDt) {
    eng::Time::Reset();
    eng::Physics::ResetLayers();
    eng::Physics::AddLayer("KILLED");
    eng::Random::InitState(11);
    qp::FigurePart::_wallMaterial = nullptr;
    qp::RingEvents::onBrickCrash = [this] { ++bricks; };
    qp::EffectHost::Install(&host);
    loop.AddSystem(&world);
    loop.AddSystem(&effects);
    managers = scene.CreateObject("managers");
    skins = managers->AddComponent<qp::BallSkinMan>();
    AddSkin(skin);
    MakeBall();
  }
  ~BallRig() {
    qp::EffectHost::Install(nullptr);
    qp::RingEvents::onBrickCrash = nullptr;
    qp::FigurePart::_wallMaterial = nullptr;
    eng::Physics::ResetLayers();
  }

  void AddSkin(const qp::BallSkinDesc& d) {
    skins->m_listBalls.emplace_back(qp::BuildBallSkinTemplate(scene, d).model);
  }

  void MakeBall() {
    ball = scene.CreateObject("Ball");
    ball->SetActive(false);
    auto* rb = ball->AddComponent<eng::RigidBody>();
    rb->SetUseGravity(false);
    rb->SetConstraints(eng::RigidBody::kFreezeRotation | eng::RigidBody::kFreezePositionX |
                       eng::RigidBody::kFreezePositionZ);
    ball->AddComponent<eng::SphereCollider>()->SetRadius(qp::kBallRadius);
    ball->AddComponent<qp::EffectProc>();
    mover = ball->AddComponent<qp::BallMover>();
    mover->m_onCrash = [this] { ++crashes; };
    body = ball->AddComponent<qp::Ball>();
    body->m_selectedSkin = [this] { return selectedSkin; };
    body->m_levelColor = [] { return eng::Color(0.2f, 0.5f, 0.9f, 1); };
    dotTemplate = scene.CreateTemplate("dot");
    dotTemplate->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MeshData{}), eng::Material::Create());
    dotTemplate->AddComponent<eng::MeshDecal>();
    dotTemplate->AddComponent<qp::InqDot>();
    eng::Object* ink = scene.CreateObject("ink", ball);
    ink->GetTransform().SetLocalPosition(eng::Vec3(0, -0.15f, 0));
    ink->AddComponent<qp::Inq>()->m_prefInq = dotTemplate;
    ball->SetActive(true);
    mover->Reset();
  }

  void Frame() { loop.Frame(dt); }
  void RunFor(double seconds) {
    const double end = eng::Time::GameTime() + seconds;
    while (eng::Time::GameTime() + 1e-9 < end) Frame();
  }
  double Now() const { return eng::Time::GameTime(); }
  float Height() const { return ball->GetTransform().Position().y; }

  // The tower's axis stands behind the ball as in the game; rings of six parts, by default
  // turned so that part 4's middle (not a gap) lies under the ball.
  qp::Figure* Ring(int idx, const std::vector<int>& mask = {}, float turnDegrees = 30) {
    if (!ringTemplate) {
      qp::RingShape shape;
      shape.parts = 6;
      ringTemplate = qp::MakeRingTemplate(scene, shape, eng::Material::Create());
      tower = scene.CreateObject("Tower");
      tower->GetTransform().SetPosition(eng::Vec3(0, qp::TowerLayout::kTowerRootY, -qp::TowerLayout::kBallLineRadius));
      core = scene.CreateObject("core", tower);
    }
    eng::Object* o = scene.Instantiate(ringTemplate, core);
    o->GetTransform().SetLocalPosition(eng::Vec3(0, -0.28f * float(idx), 0));
    o->GetTransform().SetLocalEulerAngles(eng::Vec3(0, turnDegrees, 0));
    auto* ring = o->GetComponent<qp::Figure>();
    ring->SetMask(mask, eng::Color(1, 0.5f, 0.2f, 1), eng::Color(0.1f, 0.1f, 0.1f, 1));
    return ring;
  }
  // The index of the part of a six-part ring (not turned) that lies under the ball's line.
  static int PartUnderBall() {
    // Part k is centred k * 60 degrees from +x towards -z, plus the ring's 30 degree turn; the
    // ball is on the +z side of the axis, at 270 degrees.
    return 4;
  }
  static std::vector<int> WallUnderBall() {
    std::vector<int> m(6, 0);
    m[size_t(PartUnderBall())] = 1;
    return m;
  }

  float dt;
  BodyMover host;
  eng::Scene scene;
  eng::MainLoop loop{scene};
  eng::PhysicsWorld world{scene};
  qp::EffectSystem effects;
  eng::Object* managers = nullptr;
  qp::BallSkinMan* skins = nullptr;
  eng::Object* ball = nullptr;
  qp::BallMover* mover = nullptr;
  qp::Ball* body = nullptr;
  eng::Object* dotTemplate = nullptr;
  eng::Object* ringTemplate = nullptr;
  eng::Object* tower = nullptr;
  eng::Object* core = nullptr;
  int selectedSkin = 0;
  int crashes = 0;
  int bricks = 0;
};

}  // namespace ball_test

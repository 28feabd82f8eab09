/*
 * Counts balls falling into the cup, decides when their arrival has settled and pours a full cup
 * onto the digging stack. SetWaitBalls opens a stage, arrivals restart a timer, and onCheckFinish
 * closes it; Touch then starts PourStep and DropBalls side by side, and onCupEmpty reports the end
 * once the poured balls are gone. The flags m_receiving, m_finishCalled and m_pourStarted keep
 * these steps in order until Reset clears them. The count lives in Stats while the balls are
 * children of the holder, and the pour trusts the holder when they differ.
 */
#include "bonus/cupp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ball/ball_skin_man.h"
#include "base/stats.h"
#include "bonus/bonus_links.h"
#include "bonus/digg_ball.h"
#include "bonus/digg_brick.h"
#include "bonus/stack_digg.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text_mesh_3d.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"

namespace qp {
namespace {

const eng::Vec3 kUp{0, 1, 0};

// Without Stats the count reads 0 and writes are dropped, so the cup can run but remembers
// nothing.
int StoredBalls() { return Stats::IsInitialized() ? Stats::Instance().cupBalls() : 0; }
void StoreBalls(int n) {
  if (Stats::IsInitialized()) Stats::Instance().cupBalls(n);
}

}  // namespace

void Cupp::Awake() {
  _instance = this;
  // The rest places that Reset returns to and the pour is measured from; moving the cup or stack
  // later does not change them.
  m_initPos = GetTransform().LocalPosition();
  if (StackDigg* stack = m_stackDigg.Get()) m_initPosStack = stack->GetTransform().LocalPosition();
}

void Cupp::Start() {
  Reset();
  Load();
}

void Cupp::OnDestroy() {
  // A newer cup may have taken the slot already, and must keep it.
  if (_instance == this) _instance = nullptr;
}

eng::Collider* Cupp::OwnCollider() const { return GetObject()->GetComponent<eng::Collider>(); }

int Cupp::GetBallsCount() const { return StoredBalls(); }

StackDigg* Cupp::GetStackDigg() const { return m_stackDigg.Get(); }

// The stack's shown place in world space, not where it is now: it may still be lowered or on its
// way up. Without a stack the cup's own position serves.
eng::Vec3 Cupp::GetStackDiggPos() const {
  StackDigg* stack = m_stackDigg.Get();
  if (!stack) return GetTransform().Position();
  eng::Object* parent = stack->GetObject()->Parent();
  return parent ? parent->GetTransform().TransformPoint(m_initPosStack) : m_initPosStack;
}

void Cupp::ShowCount() {
  if (m_txtCounter) m_txtCounter->SetText(std::to_string(StoredBalls()));
}

// Readies the cup for another stage but keeps the held balls and their stored count, so a partly
// filled cup carries over. m_waitBalls is left for SetWaitBalls.
void Cupp::Reset() {
  m_touchTime = 0;
  m_pourStarted = m_receiving = false;
  m_finishCalled = false;
  m_pressed = false;
  // The rise after the last pour must not carry the cup off again.
  if (auto* fx = GetObject()->GetComponent<EffectProc>()) fx->ClearEffects();
  GetTransform().SetLocalPosition(m_initPos);
  GetTransform().SetLocalRotation(eng::Quat(1, 0, 0, 0));
  ShowCount();
  if (m_txtTotal) m_txtTotal->SetText(std::to_string(kCapacity));
  if (eng::Collider* c = OwnCollider()) c->SetEnabled(true);
  // The stack waits 5 units below its shown place until onCheckFinish finds the cup full.
  if (StackDigg* stack = m_stackDigg.Get()) stack->GetTransform().SetLocalPosition(m_initPosStack - kUp * 5.0f);
  DiggBrick::Reset();
  // Drops whatever is still pending, such as the settling check, the next handful or the empty
  // poll, which would otherwise fire into the new stage.
  CancelInvoke();
}

// Recreates the stored balls in the holder. It adds without clearing, so a second call would
// double them. If it has to give up early, MendHeldCount lowers the count at the next pour.
void Cupp::Load() {
  eng::Object* point = m_ballPoint.Get();
  BallSkinMan* skins = BallSkinMan::Instance();
  if (!point || !skins || !Stats::IsInitialized()) return;
  const eng::Object* model = skins->GetSkinInd(Stats::Instance().skin());
  if (!model) return;
  for (int i = 0, n = StoredBalls(); i < n; ++i) {
    eng::Object* ball = GetScene()->Instantiate(model, point);
    ball->GetTransform().SetLocalPosition(eng::Vec3(0));
    // Undoes the holder's scale: 8 x 0.125 = 1.
    ball->GetTransform().SetLocalScale(eng::Vec3(0.125f));
    // Held balls stay hidden behind the counter until DropOne activates them.
    ball->SetActive(false);
  }
}

void Cupp::OnTriggerEnter(const eng::Contact& contact) {
  eng::Object* ball = contact.other;
  if (!BonusLinks::IsBall(ball) || !CountOnce(ball)) return;
  BallArrived(ball);
}

// True just the first time a ball is seen, so one that bounces out and back in is not counted
// twice.
bool Cupp::CountOnce(eng::Object* ball) {
  // A gone object can never match again, so its entry is only dead weight.
  std::erase_if(m_triggeredBefore, [](const eng::Ref<eng::Object>& r) { return !r; });
  for (const auto& seen : m_triggeredBefore)
    if (seen.Get() == ball) return false;
  m_triggeredBefore.emplace_back(ball);
  return true;
}

void Cupp::BallArrived(eng::Object* ball) {
  if (eng::Object* point = m_ballPoint.Get()) {
    // Joins the holder at once, keeping its place in the world, so a pour starting early finds it.
    // The queued effects then let it roll for 1 second, draw it in over 0.5 and hide it.
    ball->SetParent(point, true);
    EffectProc* fx = EffectProc::GetProc(ball);
    fx->AddEffect(std::make_unique<Effect>(1.0f));
    fx->AddEffect(std::make_unique<FxMoveTo>(point, false, 0.5f));
    fx->AddEffect(std::make_unique<FxTurnActive>(false, 0.0f));
  }
  StoreBalls(StoredBalls() + 1);
  ShowCount();
  Invoke("cuppBounce", 0.3f, [this] { cuppBounce(); });
  // Read after the new count is stored: the first ball plays at 0.6, the tenth at 1.5.
  SoundsMan::PlayPitch("cup_in_ball", 0.5f + 0.1f * float(StoredBalls()), 0, 0);
  // A ball of a stage that is over (it fell late, also after the next level began) stays in
  // the cup, but settles nothing: only a split of this level's plate starts a stage.
  if (!m_receiving) return;
  // With 3 expected, the first two arrivals leave 2 and 1 and wait kSettleWaiting again; the third
  // leaves 0 and waits kSettleLastBall. Extra balls go below 0 and count as the last.
  m_waitBalls -= 1;
  CancelInvoke("onCheckFinish");
  Invoke("onCheckFinish", m_waitBalls > 0 ? kSettleWaiting : kSettleLastBall, [this] { onCheckFinish(); });
}

// The count replaces the old one. After the stage has closed it no longer reopens receiving; Reset
// must come first.
void Cupp::SetWaitBalls(int count) {
  m_waitBalls = count;
  if (!m_finishCalled) m_receiving = true;
  // Arrivals re-arm it; without any (no ball made it, or none was made) the stage must still end.
  if (!m_finishCalled && !IsInvoking("onCheckFinish"))
    Invoke("onCheckFinish", kSettleWaiting, [this] { onCheckFinish(); });
}

void Cupp::cuppBounce() {
  if (eng::Object* visual = m_objVisual.Get()) {
    EffectProc* fx = EffectProc::GetProc(visual);
    // One bounce lasts 0.31 seconds. Skipping it while 0.15 or more remains stops a stream of
    // balls from queueing bounces long after the last one; the vibration still comes.
    if (fx->TotalRestTime() < 0.15f) {
      fx->AddEffect(std::make_unique<FxScale>(eng::Vec3(1), eng::Vec3(1.07f), 0.12f));
      fx->AddEffect(std::make_unique<FxScale>(eng::Vec3(1.07f), eng::Vec3(1), 0.19f));
    }
  }
  Vibro::Light();
}

void Cupp::onCheckFinish() {
  if (m_finishCalled) return;
  m_waitBalls = 0;
  m_receiving = false;
  m_finishCalled = true;
  if (IsCapFull()) {
    SoundsMan::Play("cup_full", 0, 0);
    if (m_particles) m_particles->Play();
    if (StackDigg* stack = m_stackDigg.Get())
      EffectProc::GetProc(stack->GetObject())->AddEffect(std::make_unique<FxMoveTo>(m_initPosStack, true, 0.2f));
  }
  // Called for an unfilled cup too, so the receiver has to ask IsCapFull itself.
  if (m_onCuppFilled) m_onCuppFilled(*this);
}

// Releasing does nothing: once begun, the pour runs to its end.
void Cupp::Touch(bool pressed) {
  if (!pressed) return;
  // Only a settled, full cup pours, and once: a cup that ended its stage unfilled keeps its
  // balls for the next bonus stage, and a poured one has nothing left to give.
  if (!m_finishCalled || m_pourStarted || !IsCapFull()) return;
  m_pourStarted = true;
  m_pressed = true;
  if (!IsInvoking("DropBalls")) Invoke("DropBalls", 0.2f, [this] { DropBalls(); });
  // Balls made by Load were never seen by CountOnce, so on their way out the trigger could count
  // them as arrivals.
  if (eng::Collider* c = OwnCollider()) c->SetEnabled(false);
}

void Cupp::Update() {
  if (m_pressed && m_touchTime < 1) PourStep(eng::Time::DeltaTime());
}

void Cupp::PourStep(float dt) {
  m_touchTime += dt;
  // Clamped so a long frame ends exactly on the target: 0.98 + 0.05 gives 1, not 1.03.
  const float k = eng::Clamp01(m_touchTime);
  const eng::Vec3 target(0, m_initPos.y + 1, 3);
  GetTransform().SetLocalPosition(m_initPos + (target - m_initPos) * k);
  const eng::Quat tilted = glm::angleAxis(kTiltRadians, eng::Vec3(1, 0, 0));
  // Blending quaternions linearly shortens them, hence the normalising.
  GetTransform().SetLocalRotation(glm::normalize(glm::lerp(eng::Quat(1, 0, 0, 0), tilted, k)));
  if (m_touchTime < 1) return;
  m_pressed = false;
  EffectProc* fx = EffectProc::GetProc(GetObject());
  // A pause of 0.3 and a lift of 0.6 end at 0.9 seconds, just before the camera moves at 1.0.
  fx->AddEffect(std::make_unique<Effect>(0.3f));
  fx->AddEffect(std::make_unique<FxMoveTo>(GetTransform().LocalPosition() + kUp * 9.0f, true, 0.6f));
  Invoke("onMoveCamera", 1.0f, [this] { onMoveCamera(); });
}

void Cupp::onMoveCamera() {
  if (m_onMoveCamera) m_onMoveCamera(GetStackDiggPos());
}

void Cupp::MendHeldCount(int held) {
  const int stored = StoredBalls();
  if (held == stored) return;
  eng::LogWarning("Cupp", "the cup holds " + std::to_string(held) + " balls but cupBalls was " +
                              std::to_string(stored) + "; cupBalls set to the balls held");
  StoreBalls(held);
  ShowCount();
}

// Releases up to three balls and calls itself again until the holder is empty. Ten balls go as 3,
// 3, 3 and 1, at 0.2, 0.35, 0.5 and 0.65 seconds after the touch, while the cup is still tilting.
void Cupp::DropBalls() {
  eng::Object* point = m_ballPoint.Get();
  const int held = point ? int(point->Children().size()) : 0;
  MendHeldCount(held);
  // Picked before any is released, because DropOne moves balls out of the holder and so changes
  // its child list.
  std::vector<eng::Object*> taken;
  if (point) {
    const auto& children = point->Children();
    taken.assign(children.begin(), children.begin() + std::min<ptrdiff_t>(3, ptrdiff_t(children.size())));
  }
  for (int idx = 0; idx < int(taken.size()); ++idx) DropOne(taken[size_t(idx)], idx);
  Vibro::Light();
  StoreBalls(StoredBalls() - int(taken.size()));
  ShowCount();
  if (!point || point->Children().empty()) {
    // Keeps a single poll running, checking once a second.
    CancelInvoke("onCupEmpty");
    InvokeRepeating("onCupEmpty", 1.0f, 1.0f, [this] { onCupEmpty(); });
  } else {
    Invoke("DropBalls", 0.15f, [this] { DropBalls(); });
  }
}

void Cupp::DropOne(eng::Object* ball, int idx) {
  const float r = kDropRadius;
  const float a = float(idx) * 360.0f / 3.0f;  // used as radians, as the drop always has been
  const float ca = std::cos(a), sa = std::sin(a);
  ball->GetTransform().SetLocalPosition(eng::Vec3(ca * r, 0, sa * r));
  // Placed in the holder's frame first, then moved over with its world position kept, so the ball
  // starts from wherever the cup has got to.
  if (eng::Object* dropped = m_ballsDropped.Get()) ball->SetParent(dropped, true);
  ball->SetActive(true);
  // Also bounds the stage: a ball that comes to rest somewhere is gone after 8 seconds, so
  // onCupEmpty cannot wait forever.
  GetScene()->Destroy(ball, 8.0f);

  auto* body = ball->GetComponent<eng::RigidBody>();
  if (!body) body = ball->AddComponent<eng::RigidBody>();
  body->SetVelocity(eng::Vec3(ca * r * 10, -1, sa * r * 10));
  if (!ball->GetComponent<eng::Collider>()) ball->AddComponent<eng::SphereCollider>()->SetRadius(0.2f);

  // A ball poured before its settling into the holder finished must not be hidden mid-air.
  EffectProc* fx = EffectProc::GetProc(ball);
  fx->ClearEffects();
  eng::Ref<eng::RigidBody> bodyRef(body);
  auto push = [bodyRef, ca, sa, r](const eng::Vec3&, eng::Transform&, Effect& fx) {
    // The first part of the effect leaves the ball to its starting velocity. The reference turns
    // null if the body is destroyed while the effect runs.
    if (fx.GetCoeff() <= 0.2f || !bodyRef) return;
    const float s = eng::Random::Range(0.8f, 1.4f);
    bodyRef->AddForce(eng::Vec3(ca * r * s * 10, 0, sa * s * 10));
  };
  fx->AddEffect(std::make_unique<FxMoveFunc>(push, 0.65f));
  SoundsMan::Play("cup_out_ball", float(idx) * 0.07f, 0);
}

void Cupp::onCupEmpty() {
  if (eng::Object* dropped = m_ballsDropped.Get(); dropped && !dropped->Children().empty()) return;
  CancelInvoke("onCupEmpty");
  StackDigg* stack = m_stackDigg.Get();
  // Once the finish is broken this poll ends silently and m_onFinish is not called.
  if (stack && stack->IsFinishKilled()) return;
  if (m_onFinish) m_onFinish();
}

void Cupp::KillDroppedBalls() {
  eng::Object* dropped = m_ballsDropped.Get();
  if (!dropped) return;
  const std::vector<eng::Object*> balls = dropped->Children();
  for (eng::Object* ball : balls) {
    // A DiggBall marks a ball already being killed, so a repeated call does not kill it twice.
    if (ball->GetComponent<DiggBall>()) continue;
    ball->AddComponent<DiggBall>()->Kill(m_prefKillBallParts.Get(), eng::Random::Range(0.0f, 0.25f));
  }
}

}  // namespace qp

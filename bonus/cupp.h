// The bonus cup: counts the balls that fall in (each object once in the whole run), keeps them
// across levels as the persisted "cupBalls" (capacity 10), and when full pours them out on a
// touch, three at a time, onto the digging stack. One per scene (Instance), under the funnel;
// the funnel resets it at every level start, the run controller routes touches to Touch once
// the cup has reported. Its steps run as delayed calls by name ("cuppBounce", "onCheckFinish",
// "DropBalls", "onCupEmpty", "onMoveCamera"); Reset cancels every pending one.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Collider;
class Object;
class ParticleSystem;
class TextMesh3D;
}  // namespace eng

namespace qp {

class StackDigg;

class Cupp : public eng::Component {
  ENG_COMPONENT(Cupp)
 public:
  static constexpr int kCapacity = 10;
  static constexpr float kDropRadius = 0.055f;
  static constexpr float kTiltRadians = -2.4434609f;  // -140 degrees about x
  static constexpr float kSettleLastBall = 0.5f;      // after the last expected ball
  static constexpr float kSettleWaiting = 5.0f;       // after a ball while more are expected

  static Cupp* Instance() { return _instance; }
  static void SetInstance(Cupp* c) { _instance = c; }

  eng::Ref<eng::Object> m_prefKillBallParts;  // debris where a dropped ball is removed
  eng::Ref<eng::Object> m_objVisual;          // the cup body that bounces
  eng::Ref<eng::Object> m_ballPoint;          // held balls are its hidden children
  eng::Ref<eng::TextMesh3D> m_txtCounter;
  eng::Ref<eng::TextMesh3D> m_txtTotal;
  eng::Ref<StackDigg> m_stackDigg;
  eng::Ref<eng::Object> m_ballsDropped;       // parent of the balls poured out
  eng::Ref<eng::ParticleSystem> m_particles;  // burst when the cup is full
  std::vector<eng::Ref<eng::Object>> m_triggeredBefore;
  bool m_finishCalled = false;
  bool m_pressed = false;
  bool m_pourStarted = false;  // Touch began the pour of this stage
  bool m_receiving = false;    // this level's split is on its way: arrivals settle the stage
  eng::Vec3 m_initPos{0};
  eng::Vec3 m_initPosStack{0};
  float m_touchTime = 0;
  int m_waitBalls = 0;

  // The run controller's notifications (Game.onCuppFilled, onFinish, onMoveCamera); the scene
  // assembly binds them. Functions: the stage knows nothing of the run controller (Game
  // includes bonus/), and tests record them.
  std::function<void(Cupp&)> m_onCuppFilled;
  std::function<void()> m_onFinish;
  std::function<void(const eng::Vec3&)> m_onMoveCamera;

  void Reset();
  void Load();

  StackDigg* GetStackDigg() const;
  // World position of the stack's shown place.
  eng::Vec3 GetStackDiggPos() const;
  bool IsCapFull() const { return GetBallsCount() > kCapacity - 1; }
  int GetBallsCount() const;
  int GetBallsCapacity() const { return kCapacity; }
  // Also arms the settling, so a split whose balls all miss the cup still ends the stage.
  void SetWaitBalls(int count);

  void Touch(bool pressed);
  void KillDroppedBalls();

  // The delayed steps, public so tests and the debug overlay can name them.
  void cuppBounce();
  void onCheckFinish();
  void DropBalls();
  void onCupEmpty();
  void onMoveCamera();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(const eng::Contact& contact) override;

 private:
  void BallArrived(eng::Object* ball);
  bool CountOnce(eng::Object* ball);
  void PourStep(float dt);
  void DropOne(eng::Object* ball, int idx);
  // Held balls and the stored count must agree for the drop to empty the cup.
  void MendHeldCount(int held);
  void ShowCount();
  eng::Collider* OwnCollider() const;

  static inline Cupp* _instance = nullptr;
};

}  // namespace qp

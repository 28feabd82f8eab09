// The run controller: one play-through of a level from build to result. Resets ball and camera,
// has the tower built, scores smashed rings, watches the fire charge, routes the player's
// touches, and turns a crash, the finish glass or a completed level into screens and analytics.
// One in the scene; the screen controller calls Restart and Continue.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "screens/run_control.h"

namespace qp {

class UIProc;
class CameraProc;
class BallMover;
class Ball;
class RoadBuilder;
class BGColor;
class FireBallProc;
class Cupp;

class Game : public RunControl {
  ENG_COMPONENT(Game)

 public:
  Game();
  ~Game() override;
  static Game* Instance() { return _instance; }

  // Scene references.
  eng::Ref<UIProc> m_ui;
  eng::Ref<CameraProc> m_camera;
  eng::Ref<BallMover> m_ballMover;
  eng::Ref<Ball> m_ball;
  eng::Ref<RoadBuilder> m_roadBuilder;
  eng::Ref<BGColor> m_bg;  // the scene's background; the level's theme colours it
  eng::Ref<FireBallProc> m_fire;
  eng::Ref<Cupp> m_cupp;

  int m_localScore = 0;
  int m_numBricks = 0;
  int m_numKilled = 0;
  int m_numContinue = 0;
  float m_pitch = 1.0f;
  float m_startTime = 0;
  eng::Vec3 m_startPos{0};
  bool m_finished = false;
  bool m_finishedFirst = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void Restart() override;
  void Continue() override;
  void onBrickCrash();
  void onCrash();
  void onFinishFirst();
  void onFinish();
  void onCuppFilled(Cupp* cupp);
  void onCuppEmpty(Cupp* cupp) {}
  void onMoveCamera(const eng::Vec3& pos);
  void onClick(bool pressed);
  void AdShown(bool rewarded);
  void AdHidden(bool rewarded);

 private:
  void TraceCall(const char* call) const;
  void PrepareTowerHulls() const;
  bool m_subscribed = false;
  bool m_crashed = false;  // this death was handled; Restart and Continue bring the ball back
  static inline Game* _instance = nullptr;
};

}  // namespace qp

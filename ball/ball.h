// The ball's look and its fire mode: shows the selected skin model as a child, colours it,
// puffs particles at each bounce, shatters on death and bursts into several balls on a
// multiplier plate. One per scene, on the ball object beside BallMover (Instance). Game resets
// it at every level start; the shop and gifts call ChangeSkin after a new skin is chosen.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "tower/ring_events.h"

namespace eng {
class Object;
class ParticleSystem;
}  // namespace eng

namespace qp {

class BallSkin;

class Ball : public eng::Component, public RingBall, public FinishBall {
  ENG_COMPONENT(Ball)
 public:
  Ball();
  Ball(const Ball& other);
  ~Ball() override;
  static Ball* Instance() { return _instace; }

  eng::Ref<eng::Object> m_particles;  // object with a ParticleSystem: the bounce and death puff
  eng::Ref<eng::ParticleSystem> m_partsFire;
  eng::Ref<eng::ParticleSystem> m_partsFireStart;
  eng::PhysicsMaterial m_finishMaterial;  // surface of the balls made by BornBalls
  eng::Ref<BallSkin> m_skin;
  eng::Color m_color;
  bool m_fireMode = false;
  bool m_killed = false;
  int KillCounter = 0;
  // Where BornBalls puts its balls (the HUD's marked container); the ball's parent when empty.
  eng::Ref<eng::Object> m_ballsContainer;
  // The stored skin number and the level's ball colour; the scene assembly binds them to the
  // progress store and the colour themes. Functions, since the store is in base/, which ball/
  // does not include, and tests choose both (ball_view the skin). Without them: skin 0, white.
  std::function<int()> m_selectedSkin;
  std::function<eng::Color()> m_levelColor;

  bool IsKilled() const override { return m_killed; }
  bool IsFireMode() const override { return m_fireMode; }
  int GetKillCounter() const override { return KillCounter; }
  void SetKillCounter(int count) override { KillCounter = count; }

  void ChangeSkin();
  void SetColor(const eng::Color& c);
  eng::Color GetColor() const override;
  void Reset();
  void SetFireMode(bool fm) override;
  void RunParticles();
  void onJump();
  void Kill();
  void BornBalls(int count) override;

  // World centre of the visible ball (the skin model), the body's position without a model.
  eng::Vec3 LookPosition() const;

  void OnEnable() override;

 private:
  int SelectedSkin() const { return m_selectedSkin ? m_selectedSkin() : 0; }
  bool m_skinShown = false;
  static inline Ball* _instace = nullptr;
};

}  // namespace qp

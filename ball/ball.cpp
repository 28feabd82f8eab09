/*
 * Shows one copied skin model under the ball and passes colour, bounces, fire and death on to it.
 * ChangeSkin instantiates the selected template and keeps its BallSkin in m_skin; the other
 * methods work through that and skip the model part when it is null. Colour goes down to the skin
 * and is read back into m_color, which the puffs and burst balls use. Kill and BornBalls both set
 * m_killed, and Reset clears it.
 */
#include "ball/ball.h"

#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"

namespace qp {

Ball::Ball() { _instace = this; }
Ball::Ball(const Ball& other) : eng::Component(other) { _instace = this; }
Ball::~Ball() {
  // A newer ball may have taken the pointer in its constructor, so only the current holder clears
  // it.
  if (_instace == this) _instace = nullptr;
}

void Ball::OnEnable() {
  if (m_skinShown) return;
  m_skinShown = true;
  ChangeSkin();
}

void Ball::ChangeSkin() {
  BallSkinMan* man = BallSkinMan::Instance();
  eng::Object* model = man ? man->GetSkinInd(SelectedSkin()) : nullptr;
  if (model) {
    eng::Object* copy = GetScene()->Instantiate(model, GetObject());
    copy->SetActive(true);
    if (auto* skin = copy->GetComponent<BallSkin>()) {
      // The old model goes only once the copy has proved to carry a BallSkin; otherwise the copy
      // is dropped and the old look stays.
      if (m_skin) GetScene()->Destroy(m_skin->GetObject());
      m_skin = skin;
    } else {
      GetScene()->Destroy(copy);
    }
  }
  SetColor(m_levelColor ? m_levelColor() : eng::Color::White());
}

void Ball::SetColor(const eng::Color& c) {
  if (!m_skin) return;
  m_skin->SetColor(c);
  // A skin with a custom colour ignores c, so the colour is read back to make the puff match the
  // visible ball.
  m_color = m_skin->GetColor();
  if (!m_particles) return;
  if (auto* ps = m_particles->GetComponent<eng::ParticleSystem>()) {
    if (ps->GetMaterial()) ps->GetMaterial()->SetColor(m_color);
    ps->Settings().startColorA = ps->Settings().startColorB = m_color;
  }
}

eng::Color Ball::GetColor() const { return m_skin ? m_skin->GetColor() : m_color; }

eng::Vec3 Ball::LookPosition() const { return m_skin ? m_skin->GetTransform().Position() : GetTransform().Position(); }

void Ball::Reset() {
  m_killed = false;
  if (m_skin) {
    m_skin->GetObject()->SetActive(true);
    m_skin->Reset();
    m_skin->SetTrailOn(true);
  }
  KillCounter = 0;
  m_fireMode = false;
}

void Ball::SetFireMode(bool fm) {
  m_fireMode = fm;
  if (m_skin) m_skin->SetTrailOn(!fm);
  if (fm) {
    SoundsMan::Play("fire_start");
    SoundsMan::Play("fire_loop", 0.2f);
    if (m_partsFire) m_partsFire->Play();
    if (m_partsFireStart) m_partsFireStart->Play();
  } else {
    SoundsMan::Stop("fire_loop");
    if (m_partsFire) m_partsFire->Stop();
  }
  // A trigger passes through every ring part, walls included, and each counts as smashed.
  if (auto* collider = GetObject()->GetComponent<eng::Collider>()) collider->SetTrigger(fm);
}

void Ball::RunParticles() {
  if (!m_particles) return;
  eng::Object* puff = GetScene()->Instantiate(m_particles.Get(), GetObject()->Parent());
  puff->SetActive(true);
  puff->GetTransform().SetPosition(LookPosition() - eng::Vec3(0, 0.1f, 0));
  if (auto* ps = puff->GetComponent<eng::ParticleSystem>()) {
    ps->Play();
    // A particle born at the very end can still live for lifetime.max: duration 1 and lifetime 0.5
    // remove the puff after 1.5 seconds.
    GetScene()->Destroy(puff, ps->Settings().duration + ps->Settings().lifetime.max);
  }
}

void Ball::onJump() {
  RunParticles();
  if (m_skin) m_skin->onJump();
}

void Ball::Kill() {
  // The double puff comes on repeated calls too; the shatter below happens once until Reset.
  RunParticles();
  RunParticles();
  if (m_killed) return;
  m_killed = true;
  if (m_skin) {
    m_skin->Kill();
    m_skin->SetTrailOn(false);
  }
}

void Ball::BornBalls(int count) {
  // From here a later Kill only puffs and cannot shatter the hidden model.
  m_killed = true;
  const eng::Vec3 at = LookPosition();
  if (m_skin) {
    m_skin->SetTrailOn(false);
    m_skin->GetObject()->SetActive(false);
  }
  BallSkinMan* man = BallSkinMan::Instance();
  eng::Object* model = man ? man->GetSkinInd(SelectedSkin()) : nullptr;
  eng::Object* container = m_ballsContainer ? m_ballsContainer.Get() : GetObject()->Parent();
  const eng::Vec3 down(0, -1, 0);
  for (int i = 0; i < count; ++i) {
    if (model) {
      eng::Object* copy = GetScene()->Instantiate(model, container, at, model->GetTransform().LocalRotation());
      copy->SetActive(true);
      auto* rb = copy->AddComponent<eng::RigidBody>();
      const eng::Vec3 side = eng::Random::Range(0, 2) == 1 ? eng::Vec3(-1, 0, 0) : eng::Vec3(1, 0, 0);
      const float t = eng::Random::Range(0.0f, 1.0f);
      const float speed = eng::Random::Range(4.0f, 10.0f);
      // Blends straight down (t = 0) into sideways (t = 1) without normalizing: t = 0.5 gives a
      // length of about 0.71, so speed 10 becomes about 7.1.
      rb->SetVelocity((down + (side - down) * t) * speed);
      rb->SetContinuousCollision(true);
      if (auto* skin = copy->GetComponent<BallSkin>()) skin->SetColor(m_color);
      auto* sphere = copy->AddComponent<eng::SphereCollider>();
      sphere->SetRadius(0.2f);
      sphere->SetMaterial(m_finishMaterial);
    }
    // Only the first four balls sound, each a step higher: i = 3 plays at pitch 1.3.
    if (i <= 3) SoundsMan::PlayPitch("mult_balls", 1.0f + 0.1f * float(i), 0.05f * float(i));
    Vibro::Light();
  }
}

}  // namespace qp

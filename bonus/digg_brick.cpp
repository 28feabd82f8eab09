/*
 * Turns ball contacts into a countdown and, at zero, into the break of the brick. OnCollisionEnter
 * filters a contact through two lists shared by all bricks, first the used-up balls and then the
 * touch list, before it lowers the counter; Break then frees the brick and retires the ball.
 * Because the lists are static, a touch on one brick affects how the same ball's next touch on
 * another is treated, and Reset has to clear them between runs.
 */
#include "bonus/digg_brick.h"

#include <algorithm>
#include <string>

#include "bonus/bonus_links.h"
#include "bonus/digg_ring.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text_mesh_3d.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"

namespace qp {

void DiggBrick::Reset() {
  m_ballsTouch.clear();
  s_noBallTouched = false;
  s_usedUp.clear();
}

bool DiggBrick::CheckTouchBall(const eng::Object* ball) {
  if (!ball) {
    // With no ball to list, a flag stands in: the first such touch returns false, the second true,
    // the third false again.
    s_noBallTouched = !s_noBallTouched;
    return !s_noBallTouched;
  }
  // Balls destroyed since the last call leave dead references, dropped here so that the list does
  // not grow.
  std::erase_if(m_ballsTouch, [](const eng::Ref<eng::Object>& r) { return !r; });
  auto it = std::find_if(m_ballsTouch.begin(), m_ballsTouch.end(),
                         [ball](const eng::Ref<eng::Object>& r) { return r.Get() == ball; });
  if (it != m_ballsTouch.end()) {
    m_ballsTouch.erase(it);
    return true;
  }
  m_ballsTouch.emplace_back(const_cast<eng::Object*>(ball));
  return false;
}

bool DiggBrick::IsUsedUp(const eng::Object* ball) {
  std::erase_if(s_usedUp, [](const eng::Ref<eng::Object>& r) { return !r; });
  return std::any_of(s_usedUp.begin(), s_usedUp.end(),
                     [ball](const eng::Ref<eng::Object>& r) { return r.Get() == ball; });
}

void DiggBrick::OnCollisionEnter(const eng::Contact& contact) {
  eng::Object* ball = BonusLinks::IsBall(contact.other) ? contact.other : nullptr;
  // This comes before CheckTouchBall so that a spent ball does not change the touch list.
  if (ball && IsUsedUp(ball)) return;
  const bool again = CheckTouchBall(ball);
  eng::Object* parent = GetObject()->Parent();
  DiggRing* ring = parent ? parent->GetComponent<DiggRing>() : nullptr;
  // The touch has already been taken off the list here, so a ball's next touch counts again even
  // when this one is ignored.
  if (again && ring && ring->RecursiveCheck() > ring->FullSize() / 3) return;
  // A brick already at zero takes no further count, so Break cannot run twice.
  if (ball && m_counter > 0) {
    Vibro::Light();
    m_counter -= 1;
    if (m_text) m_text->SetText(std::to_string(m_counter));
    if (m_counter <= 0) {
      Break(ball);
      return;
    }
  }
  SoundsMan::Play("touch_brick", 0, 0.14f);
}

void DiggBrick::Break(eng::Object* ball) {
  eng::Object* self = GetObject();
  EffectProc* fx = EffectProc::GetProc(self);
  fx->AddEffect(std::make_unique<FxScale>(0.2f, 0.7f));
  fx->AddEffect(std::make_unique<FxTurnActive>(false, 0.0f));
  auto* body = self->GetComponent<eng::RigidBody>();
  if (!body) body = self->AddComponent<eng::RigidBody>();
  body->SetVelocity(eng::Vec3(0, -9, 0));
  // Drawn into locals because C++ leaves the order of evaluating arguments open; this fixes which
  // random number goes to which axis.
  const float ax = eng::Random::Range(-99.0f, 99.0f);
  const float ay = eng::Random::Range(-99.0f, 99.0f);
  const float az = eng::Random::Range(-99.0f, 99.0f);
  body->SetAngularVelocity(eng::Vec3(ax, ay, az));
  // The broken brick falls through the stack: on the layer of freed pieces it no longer meets
  // its neighbours or the ring below, which pushed it up out of its place and into the ring.
  if (const int freed = eng::Physics::AddLayer("KILLED"); freed >= 0) self->SetLayerRecursive(freed);
  // The ball lives on for 0.1 s, so it has to be listed to keep it from counting on a neighbour.
  s_usedUp.emplace_back(ball);
  GetScene()->Destroy(ball, 0.1f);
  if (eng::Object* pref = m_prefKillParts.Get()) {
    // Made without a parent, at the brick's world position, so the debris does not turn with the
    // stack.
    eng::Object* debris = GetScene()->Instantiate(pref, nullptr, GetTransform().Position(), eng::Quat(1, 0, 0, 0));
    auto* parts = debris->GetComponent<eng::ParticleSystem>();
    auto* mr = self->GetComponent<eng::MeshRenderer>();
    // The debris takes the brick's colour (its own particle material stays: a surface
    // material does not draw billboards).
    if (parts && mr && mr->SharedMaterial()) {
      const eng::Color col = mr->SharedMaterial()->GetColor();
      parts->Settings().startColorA = col;
      // Both ends are set, which also removes the white end of the template's colour range.
      parts->Settings().startColorB = col;
    }
    GetScene()->Destroy(debris, kDebrisSeconds);
  }
  SoundsMan::Play("kill_brick", 0, 0.1f);
}

}  // namespace qp

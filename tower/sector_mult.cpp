/*
 * Breaks the plate once: contact with a FinishBall marks it crashed, spawns the balls, reports the
 * count and swaps the plate's mesh for loose pieces. CrashEffect throws all the pieces first, then
 * detaches them and queues their shrinking and removal.
 */
#include "tower/sector_mult.h"

#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"
#include "tower/ring_events.h"

namespace qp {

void SectorMult::OnTriggerEnter(const eng::Contact& contact) {
  if (!contact.other) return;
  FinishBall* ball = contact.other->GetComponent<FinishBall>();
  if (!ball || m_crashed) return;
  // Set before BornBalls, so a ball that enters this trigger during the split finds the plate
  // already spent.
  m_crashed = true;
  if (m_text) m_text->SetActive(false);
  ball->BornBalls(m_multiply);
  if (m_onSplit) m_onSplit(m_multiply);
  CrashEffect();
  SoundsMan::Play("broke_glass_2");
  Vibro::Medium();
}

void SectorMult::CrashEffect() {
  if (auto* mr = GetObject()->GetComponent<eng::MeshRenderer>()) mr->SetEnabled(false);
  if (!m_parts) return;
  m_parts->SetActive(true);
  // A copy of the list, because SetParent below takes the pieces away from m_parts during the
  // second loop.
  const std::vector<eng::Object*> pieces = m_parts->Children();
  for (eng::Object* piece : pieces) {
    piece->SetActive(true);
    auto* rb = piece->AddComponent<eng::RigidBody>();
    // One statement per draw fixes the random sequence; C++ leaves the evaluation order of
    // function arguments open.
    const float vx = eng::Random::Range(-1.0f, 1.0f);
    const float vy = eng::Random::Range(0.0f, 2.0f);
    rb->SetVelocity(eng::Vec3(vx, vy, 0));
    const float ax = eng::Random::Range(-20.0f, 20.0f);
    const float ay = eng::Random::Range(-20.0f, 20.0f);
    const float az = eng::Random::Range(-20.0f, 20.0f);
    rb->SetAngularVelocity(eng::Vec3(ax, ay, az));
  }
  eng::Object* grand = GetObject()->Parent() ? GetObject()->Parent()->Parent() : nullptr;
  for (eng::Object* piece : pieces) {
    piece->SetParent(grand, true);
    eng::Transform& tr = piece->GetTransform();
    const float y = tr.LocalScale().y, x = tr.LocalScale().x;
    // Makes the piece's scale uniform and moves its flattening to the first child. A piece scaled
    // x 2, y 0.5 with child y 1 becomes 2 with child y 0.25, so the height stays 0.5.
    tr.SetLocalScale(eng::Vec3(x));
    if (!piece->Children().empty() && x != 0) {
      eng::Transform& ct = piece->Children().front()->GetTransform();
      const eng::Vec3 c = ct.LocalScale();
      ct.SetLocalScale(eng::Vec3(c.x, y * c.y / x, c.z));
    }
    GetScene()->Destroy(piece, 1.0f);
    EffectProc* proc = EffectProc::GetProc(piece);
    proc->AddEffect(std::make_unique<Effect>(eng::Random::Range(0.1f, 0.5f)));
    proc->AddEffect(std::make_unique<FxScale>(0.0f, 1.0f, true));
  }
}

}  // namespace qp

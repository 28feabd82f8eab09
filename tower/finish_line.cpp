/*
 * Ends the level on the first solid landing and handles the trigger contacts of a ball apart from
 * that. OnCollisionEnter runs once to its end, because it clears m_prefParts, which doubles as the
 * mark that no landing has happened yet. Whether the glass is active at that moment picks the
 * ending: smash and fall, or bounce and win. OnTriggerEnter only puts out the fire and leaves
 * unforced dots, so it may run repeatedly.
 */
#include "tower/finish_line.h"

#include <numbers>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "fx/effects.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"
#include "tower/figure_part.h"
#include "tower/finish_plate.h"
#include "tower/inq.h"
#include "tower/ring_events.h"
#include "tower/rotate_spin.h"

namespace qp {

void FinishLine::Start() { SetupGlass(); }

void FinishLine::SetupGlass() {
  if (!m_objGlass) return;
  const auto& looks = m_objGlass->Children();
  if (looks.empty()) return;
  const int shown = eng::Random::Range(0, int(looks.size()));
  // One look is left on: with three children and shown = 1, the second is active and the others
  // are off.
  for (size_t i = 0; i < looks.size(); ++i) looks[i]->SetActive(int(i) == shown);
}

void FinishLine::DisableGlass() {
  if (m_objGlass) m_objGlass->SetActive(false);
}

// Read at the landing, so DisableGlass has to come before it to select the ending without glass.
bool FinishLine::HasGlass() const { return m_objGlass && m_objGlass->ActiveSelf(); }

void FinishLine::SetColor(const eng::Color& col, bool transparent) {
  if (m_finishPlate) m_finishPlate->SetColor(col, transparent);
}

void FinishLine::ScaleEffect() {
  if (!m_coreObj) return;
  auto* proc = m_coreObj->GetComponent<EffectProc>();
  // A bump started during another would take the stretched scale as the resting one and leave the
  // plate deformed, so it is dropped, sound included.
  if (!proc || proc->HasEffects()) return;
  const eng::Vec3 s = m_coreObj->GetTransform().LocalScale();
  auto flat = [&](float k) { return eng::Vec3(k * s.x, s.y, k * s.z); };
  // Each step starts at the scale where the one before ends, and the last returns to s exactly.
  // The height stays as it was.
  proc->AddEffect(std::make_unique<FxScale>(s, flat(1.2f), 0.2f));
  proc->AddEffect(std::make_unique<FxScale>(flat(1.2f), flat(0.92f), 0.15f));
  proc->AddEffect(std::make_unique<FxScale>(flat(0.92f), flat(1.05f), 0.1f));
  proc->AddEffect(std::make_unique<FxScale>(flat(1.05f), s, 0.06f));
  SoundsMan::Play("ball_brick");
}

void FinishLine::BornInqs(Inq* inq, eng::Object* ballObj, bool force) {
  RingBall* ball = ballObj ? ballObj->GetComponent<RingBall>() : nullptr;
  if (!inq || !ball || !m_finishPlate) return;
  if (!ballObj->GetComponent<FinishBallMover>()) return;
  // Laid flat: the dot projects along its +z, turned down onto the plate.
  FigurePart::BornInq(inq->GetObject(), m_finishPlate->GetObject(), ball,
                      eng::Vec3(std::numbers::pi_v<float> / 2, 0, 0), force);
}

void FinishLine::OnCollisionEnter(const eng::Contact& contact) {
  eng::Object* o = contact.other;
  if (!o) return;
  FinishBallMover* bm = o->GetComponent<FinishBallMover>();
  // A killed ball returns here without using up the landing.
  if (!bm || bm->isKilled() || !m_prefParts) return;
  bm->MoveUp(false);
  eng::Object* debris = GetScene()->Instantiate(m_prefParts.Get(), GetObject());
  debris->SetActive(true);
  debris->GetTransform().SetLocalPosition(eng::Vec3(0));
  // Cleared before the callbacks, so a further contact stops at the check above. This drops only
  // the reference, not the template.
  m_prefParts = nullptr;

  if (HasGlass()) {
    // Called while the plate is still whole and HasGlass still holds; the physical break follows.
    if (m_onFinishFirst) m_onFinishFirst();
    bm->FallMode();
    if (m_finishPlate) m_finishPlate->Kill();
    // The ball could not fall on into the bonus stage while this collider was still solid.
    if (auto* own = GetObject()->GetComponent<eng::Collider>()) own->SetEnabled(false);
    StopGlassSpin();
    if (m_particlesKill) m_particlesKill->Play();
    SoundsMan::Play("broke_glass");
    Vibro::Medium();
    return;
  }
  if (m_onFinish) m_onFinish();
  ScaleEffect();
  BornInqs(o->GetComponentInChildren<Inq>(), o, true);
}

void FinishLine::OnTriggerEnter(const eng::Contact& contact) {
  eng::Object* other = contact.other;
  if (!other) return;
  if (FinishBall* ball = other->GetComponent<FinishBall>(); ball && ball->IsFireMode()) ball->SetFireMode(false);
  if (Inq* inq = other->GetComponent<Inq>()) {
    // The emitter may be a child with a contact of its own, so the ball is searched for upwards.
    // If there is none, ballObj ends null and BornInqs does nothing.
    eng::Object* ballObj = other;
    while (ballObj && !ballObj->GetComponent<RingBall>()) ballObj = ballObj->Parent();
    BornInqs(inq, ballObj, false);
  }
}

void FinishLine::StopGlassSpin() {
  if (!m_objGlass) return;
  if (auto* spin = m_objGlass->GetComponent<RotateSpin>()) spin->Stop(8);
}

}  // namespace qp

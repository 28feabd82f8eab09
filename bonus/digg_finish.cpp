/*
 * The first ball contact raises the stored level, plays the effects and ends in
 * StackDigg::onFinish; m_killed turns away later contacts.
 */
#include "bonus/digg_finish.h"

#include "base/stats.h"
#include "bonus/bonus_links.h"
#include "bonus/stack_digg.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"
#include "tower/finish_plate.h"

namespace qp {

void DiggFinish::OnCollisionEnter(const eng::Contact& contact) {
  if (!BonusLinks::IsBall(contact.other) || m_killed) return;
  // The standing stack does not change here: the raised level is read when StackDigg::Build next
  // runs.
  if (Stats::IsInitialized()) Stats::Instance().levelDigg(Stats::Instance().levelDigg() + 1);
  Vibro::Medium();
  SoundsMan::Play("broke_stack_digg", 0, 0);
  SoundsMan::Play("broke_stack_digg2", 0, 0);
  m_killed = true;
  if (m_core) FinishPlate::Kill(m_core.Get(), nullptr);
  if (m_parts) m_parts->Play();
  // Later balls no longer collide with the broken finish.
  if (auto* c = GetObject()->GetComponent<eng::Collider>()) c->SetEnabled(false);
  if (StackDigg* stack = StackDigg::Instance()) stack->onFinish();
}

}  // namespace qp

/*
 * Runs the effect queue of each object and keeps a shared list of the runners that are switched
 * on. StepAll goes through that list and calls UpdateEffects, which starts, steps and drops
 * effects from the front until it meets an unfinished one without `next`. A step may itself queue
 * or clear effects, so the loop checks for that after each call into an effect.
 */
#include "fx/effect_proc.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace qp {

EffectProc::~EffectProc() { Unregister(); }

EffectProc* EffectProc::GetProc(eng::Object* obj) {
  ENG_ASSERT(obj, "EffectProc::GetProc needs an object: check the reference before queuing effects on it");
  if (EffectProc* proc = obj->GetComponent<EffectProc>()) return proc;
  return obj->AddComponent<EffectProc>();
}

void EffectProc::Append(std::unique_ptr<Effect> fx) {
  ENG_ASSERT(fx, "EffectProc::AddEffect needs an effect (std::make_unique<FxKind>(...))");
  fx->SetTargetObj(GetObject());
  listEffects.push_back(std::move(fx));
}

void EffectProc::ClearEffects() {
  ++m_clearCount;
  if (m_stepping) {
    for (auto& fx : listEffects) m_cleared.push_back(std::move(fx));
  }
  listEffects.clear();
}

float EffectProc::TotalRestTime() const {
  float total = 0;
  float groupMax = 0;
  for (const auto& fx : listEffects) {
    // Members of a group overlap, so the longest counts: rests of 2 with `next`, then 3 and 1
    // without, give 3 + 1 = 4.
    const float rest = fx->effectTime - float(fx->Elapsed());
    const float m = std::max(groupMax, rest);
    if (fx->next) {
      groupMax = m;
    } else {
      total += m;
      groupMax = 0;
    }
  }
  return total;
}

void EffectProc::UpdateEffects() {
  const double now = eng::Time::GameTime();
  m_stepping = true;
  const uint32_t clears = m_clearCount;
  // The length is read on every pass: an effect queued by a step is reached this frame.
  for (size_t i = 0; i < listEffects.size();) {
    Effect* fx = listEffects[i].get();
    if (!fx->start) {
      fx->start = true;
      fx->timeStart = now;
      fx->onStart();
      // A changed count means the hook emptied the queue, so i and fx no longer match it. Effects
      // queued after the clear wait for the next frame.
      if (m_clearCount != clears) break;
    }
    fx->Update();
    if (m_clearCount != clears) break;
    if (fx->HasEndedAt(now - fx->timeStart)) {
      // The follower slides into slot i, so i must stay as it is.
      listEffects.erase(listEffects.begin() + ptrdiff_t(i));
      continue;
    }
    if (!fx->next) break;
    ++i;
  }
  m_stepping = false;
  m_cleared.clear();
}

void EffectProc::OnEnable() { Register(); }
void EffectProc::OnDisable() { Unregister(); }
void EffectProc::OnDestroy() { Unregister(); }

void EffectProc::Register() {
  if (m_liveIndex != SIZE_MAX) return;
  m_liveIndex = s_live.size();
  s_live.push_back(this);
}

void EffectProc::Unregister() {
  if (m_liveIndex == SIZE_MAX) return;
  // Removal moves the last runner into the gap, so list order is not kept. The own index is reset
  // last because this runner may itself be the last one.
  EffectProc* last = s_live.back();
  s_live[m_liveIndex] = last;
  last->m_liveIndex = m_liveIndex;
  s_live.pop_back();
  m_liveIndex = SIZE_MAX;
}

void EffectProc::StepAll() {
  // A step may switch runners on or off (FxTurnActive): walk a copy, skip those switched off.
  s_snapshot.assign(s_live.begin(), s_live.end());
  for (EffectProc* proc : s_snapshot)
    if (proc->m_liveIndex != SIZE_MAX && !proc->listEffects.empty()) proc->UpdateEffects();
}

}  // namespace qp

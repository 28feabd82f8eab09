/*
 * Build clears the stack, then lays the rings downwards, each linked to the one above, with the
 * finish and the gift box below them. onFinish sets m_bFinished and Clear drops it; Reset rebuilds
 * only while it is set, so an unbroken stack keeps its damage into the next level.
 */
#include "bonus/stack_digg.h"

#include <algorithm>

#include "base/stats.h"
#include "bonus/cupp.h"
#include "bonus/digg_finish.h"
#include "bonus/digg_ring.h"
#include "bonus/gift_box_proc.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tower/rotate_spin.h"

namespace qp {
namespace {

const eng::Vec3 kDown{0, -1, 0};

int StoredDiggLevel() { return Stats::IsInitialized() ? Stats::Instance().levelDigg() : 0; }

}  // namespace

// Level 2 gives 7 rings; a negative level still gives 5.
int StackDigg::RingCount(int levelDigg) { return std::clamp(levelDigg + kMinRings, kMinRings, kMaxRings); }

void StackDigg::Awake() {
  _instance = this;
  Build();
}

void StackDigg::OnDestroy() {
  // A stack created later may have taken the slot, and it must not be cleared then.
  if (_instance == this) _instance = nullptr;
}

eng::Vec3 StackDigg::Build() {
  const int level = StoredDiggLevel();
  return Build(RingCount(level), level);
}

eng::Vec3 StackDigg::Build(int count, int level) {
  Clear();
  eng::Scene* scene = GetScene();
  eng::Object* self = GetObject();
  DiggRing* above = nullptr;
  if (eng::Object* pref = m_prefRing.Get()) {
    for (int i = 0; i < count; ++i) {
      eng::Object* ring = scene->Instantiate(pref, self);
      // With the default step and twist, ring 2 sits at -1.1 and is turned 30 degrees.
      ring->GetTransform().SetLocalPosition(kDown * (m_step * float(i)));
      ring->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(m_rotate * float(i)), eng::Vec3(0, 1, 0)));
      DiggRing* dr = ring->GetComponent<DiggRing>();
      // A ring without the component stays in place but is left out of the chain, so the next one
      // links past it.
      if (!dr) continue;
      dr->SetTop(above);
      if (!m_listColor.empty()) {
        const int n = int(m_listColor.size());
        // The second modulo keeps a negative level in range: with three themes, level -1 picks
        // index 2.
        const Skin& theme = m_listColor[size_t(((level % n) + n) % n)];
        dr->SetColor(theme.GetColor(float(i) / float(count)));
      }
      above = dr;
    }
  }
  // After the loop this is the lowest linked ring; the others keep their template's count.
  if (above) above->SetCounter(2);
  if (eng::Object* pref = m_prefFinish.Get()) {
    m_objFinish = scene->Instantiate(pref, self);
    // For five rings the finish lies at -2.75 and the gift box, 13 steps down, at -7.15.
    m_objFinish->GetTransform().SetLocalPosition(kDown * (m_step * float(count)));
  }
  if (eng::Object* pref = m_prefGift.Get()) {
    m_objGift = scene->Instantiate(pref, self);
    m_objGift->GetTransform().SetLocalPosition(kDown * (m_step * float(count + kGiftGap)));
  }
  return eng::Vec3(0);
}

void StackDigg::Clear() {
  m_objFinish.Reset();
  m_objGift.Reset();
  m_bFinished = false;
  // Off the stack at once, so a build in the same frame starts from an empty stack.
  const std::vector<eng::Object*> children = GetObject()->Children();
  // The loop walks a copy, since SetParent takes each child off the stack.
  for (eng::Object* child : children) {
    child->SetParent(nullptr, true);
    child->SetActive(false);
    GetScene()->Destroy(child);
  }
}

void StackDigg::Reset() {
  if (!m_bFinished) return;
  Build();
  // onFinish stopped the spin, so the rebuilt stack needs it reset.
  if (auto* spin = GetObject()->GetComponent<RotateSpin>()) spin->Reset();
}

bool StackDigg::IsFinishKilled() const {
  eng::Object* finish = m_objFinish.Get();
  DiggFinish* df = finish ? finish->GetComponent<DiggFinish>() : nullptr;
  return df && df->IsKilled();
}

void StackDigg::onFinish() {
  m_bFinished = true;
  if (auto* spin = GetObject()->GetComponent<RotateSpin>()) spin->Stop();
  const std::vector<eng::Object*> children = GetObject()->Children();
  for (eng::Object* child : children)
    if (DiggRing* ring = child->GetComponent<DiggRing>()) ring->Kill();
  if (eng::Object* gift = m_objGift.Get())
    if (auto* box = gift->GetComponent<GiftBoxProc>()) box->OpenGift();
  // Balls already poured out are removed too, once the rings are killed and the gift box is
  // opening.
  if (Cupp* cup = Cupp::Instance()) cup->KillDroppedBalls();
}

}  // namespace qp

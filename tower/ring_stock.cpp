/*
 * Keeps copies of ring and finish templates ready under an inactive holder, so that a build can
 * take them instead of instantiating. Want sets the goals, Refill works towards them in slices
 * limited by an object budget, and TakeRing and TakeFinish hand copies out. Unwanted objects wait
 * in m_scrap until Refill destroys them, ahead of making new ones. Templates are held as plain
 * pointers and compared by address, so they must outlive their place in the stock.
 */
#include "tower/ring_stock.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "tower/figure.h"

namespace qp {

void RingStock::Want(const std::vector<const eng::Object*>& shapes, int plain, int built, const eng::Object* finish) {
  m_plain = std::max(plain, 0);
  // Built rings count towards the total: plain = 6 and built = 2 lead to two built and four plain
  // rings per shape.
  m_built = std::clamp(built, 0, m_plain);
  std::vector<Kind> kept;
  for (const eng::Object* shape : shapes) {
    // A repeated shape must be skipped: its first entry has already been moved out, so it would
    // get a second, empty one.
    if (!shape || std::any_of(kept.begin(), kept.end(), [&](const Kind& k) { return k.shape == shape; })) continue;
    Kind* old = KindOf(shape);
    kept.push_back(old ? std::move(*old) : Kind{shape, {}, {}});
    // Marks the entry as moved, so the loop below scraps only shapes that are no longer wanted.
    // Kept lists are not shortened to a smaller goal.
    if (old) old->shape = nullptr;
  }
  for (Kind& k : m_kinds) {
    if (!k.shape) continue;  // kept
    for (auto* list : {&k.built, &k.plain})
      while (eng::Object* o = Pop(*list)) m_scrap.emplace_back(o);
  }
  m_kinds = std::move(kept);
  if (m_finishTemplate != finish) {
    if (eng::Object* o = m_finish.Get()) m_scrap.emplace_back(o);
    m_finish.Reset();
    m_finishTemplate = finish;
  }
}

void RingStock::Discard(eng::Object* object) {
  if (!object) return;
  eng::Scene& scene = *object->GetScene();
  object->SetActive(false);
  object->SetParent(Holder(scene), false);
  // Not destroyed here and not reused either; it waits for Refill.
  m_scrap.emplace_back(object);
}

namespace {
int TreeSize(const eng::Object* o) {
  int n = 1;
  for (const eng::Object* child : o->Children()) n += TreeSize(child);
  return n;
}
}  // namespace

// Returns true when the budget is used up or the finish was made or put off to a later call.
bool RingStock::Refill(eng::Scene& scene, int objects) {
  // Destroying costs about as much as copying (a few us an object here).
  int destroyed = 0;
  while (destroyed < objects) {
    eng::Object* o = Pop(m_scrap);
    if (!o) break;
    destroyed += TreeSize(o);
    scene.Destroy(o);
  }
  int made = destroyed;
  for (Kind& k : m_kinds) {
    // The budget is checked before each ring, so the last one may overshoot it: with a budget of
    // 10 and rings counting 9, a second ring is still made and the total is 18.
    while (made < objects && int(k.built.size()) < m_built) {
      eng::Object* ring = scene.Instantiate(k.shape, Holder(scene));
      if (auto* figure = ring->GetComponent<Figure>()) figure->CloneParts();
      made += 1 + int(ring->Children().size());
      k.built.emplace_back(ring);
    }
    while (made < objects && int(k.built.size() + k.plain.size()) < m_plain) {
      eng::Object* ring = scene.Instantiate(k.shape, Holder(scene));
      made += 1 + int(ring->Children().size());
      k.plain.emplace_back(ring);
    }
    if (made >= objects) return true;
  }
  // The finish is large: it is made in a frame of its own.
  if (m_finishTemplate && !m_finish) {
    // Destroyed objects count as well, so the finish waits for a call that has done nothing else.
    if (made > 0) return true;
    m_finish = scene.Instantiate(m_finishTemplate, Holder(scene));
    return true;
  }
  return false;
}

eng::Object* RingStock::TakeRing(const eng::Object* shape, bool built) {
  Kind* k = KindOf(shape);
  if (!k) return nullptr;
  eng::Object* ring = built ? Pop(k->built) : nullptr;
  // The other kind stands in when the wanted one has run out, so null means that neither is left.
  if (!ring) ring = Pop(k->plain);
  if (!ring && !built) ring = Pop(k->built);
  if (!ring) return nullptr;
  // Only the template's own part counts as made now; cloned parts are numbered when the ring
  // builds itself, as their clones would be.
  if (eng::Object* first = ring->Children().empty() ? nullptr : ring->Children().front()) {
    std::vector<eng::Collider*> own;
    ring->GetComponents(own);
    for (eng::Collider* c : own) c->TakeNewSerial();
    Renumber(first);
  }
  // Still a child of the inactive holder; the caller has to move it to bring it into play.
  return ring;
}

eng::Object* RingStock::TakeFinish(const eng::Object* finish) {
  if (!finish || finish != m_finishTemplate || !m_finish) return nullptr;
  eng::Object* o = m_finish.Get();
  // The template stays set, so a later Refill makes the next finish.
  m_finish.Reset();
  Renumber(o);
  return o;
}

void RingStock::Renumber(eng::Object* root) {
  // Instantiating copies an object's components, then its children, depth first.
  std::vector<eng::Collider*> colliders;
  root->GetComponents(colliders);
  for (eng::Collider* c : colliders) c->TakeNewSerial();
  for (eng::Object* child : root->Children()) Renumber(child);
}

RingStock::Kind* RingStock::KindOf(const eng::Object* shape) {
  for (Kind& k : m_kinds)
    if (k.shape == shape) return &k;
  return nullptr;
}

eng::Object* RingStock::Pop(std::deque<eng::Ref<eng::Object>>& list) {
  while (!list.empty()) {
    eng::Object* o = list.front().Get();
    // Entries whose object is already gone are dropped on the way to a live one.
    list.pop_front();
    if (o) return o;
  }
  return nullptr;
}

eng::Object* RingStock::Holder(eng::Scene& scene) {
  if (!m_holder) {
    eng::Object* holder = scene.CreateObject("ring stock");
    // Switched off before anything is put under it, so the copies stay inactive in the hierarchy
    // whatever their own flag says.
    holder->SetActive(false);
    m_holder = holder;
  }
  return m_holder.Get();
}

}  // namespace qp

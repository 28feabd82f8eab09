// Copies of the ring templates and of the finish made ahead, a few a frame, while a level is
// played, so the next level start takes them instead of copying some 600 objects in its frame.
// Each copy waits out of play under an inactive holder; the first 30 rings of a tower come with
// their parts already cloned. A copy taken out renumbers its colliders as if it were made then,
// so the contact order, and with it the whole run, is the same as without the stock. Owned by
// RoadBuilder, which takes from it in Build, leaves the old tower to it, and refills it (and
// destroys what was left to it) from its Update.
#pragma once
#include <deque>
#include <vector>

#include "engine/core/object.h"

namespace qp {

class RingStock {
 public:
  // What to hold from now on: for each ring template, `plain` copies of which the first `built`
  // have their parts cloned; one copy of `finish` (may be null). Copies of templates no longer
  // wanted are dropped.
  void Want(const std::vector<const eng::Object*>& shapes, int plain, int built, const eng::Object* finish);
  // Makes copies until about `objects` objects have been made; false once the stock is full.
  bool Refill(eng::Scene& scene, int objects);
  // A copy of `shape` (with its parts cloned when `built` and one is left), or null when none.
  eng::Object* TakeRing(const eng::Object* shape, bool built);
  eng::Object* TakeFinish(const eng::Object* finish);
  // Takes an object out of play now (inactive, under the holder) and destroys it a few objects
  // a frame from the next Refill on: the old tower goes without a frame that destroys 600 objects.
  void Discard(eng::Object* object);
  size_t DiscardedCount() const { return m_scrap.size(); }
  // Every collider of the tree gets a new number, in the order instantiating would give them.
  static void Renumber(eng::Object* root);

 private:
  struct Kind {
    const eng::Object* shape;
    std::deque<eng::Ref<eng::Object>> built, plain;
  };
  Kind* KindOf(const eng::Object* shape);
  static eng::Object* Pop(std::deque<eng::Ref<eng::Object>>& list);
  eng::Object* Holder(eng::Scene& scene);

  std::vector<Kind> m_kinds;
  int m_plain = 0;
  int m_built = 0;
  const eng::Object* m_finishTemplate = nullptr;
  eng::Ref<eng::Object> m_finish;
  eng::Ref<eng::Object> m_holder;
  std::deque<eng::Ref<eng::Object>> m_scrap;
};

}  // namespace qp

// Two designer lists of scene-object templates (ring parts and finish parts) with clamped
// look-ups. A scene component filled by the scene assembly; the tower generation does not use it.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace qp {

class RoadParts : public eng::Component {
  ENG_COMPONENT(RoadParts)

 public:
  std::vector<eng::Ref<eng::Object>> m_listParts;
  std::vector<eng::Ref<eng::Object>> m_listFinishParts;

  // The entry at `i` clamped into the list (negative gives entry 0); null for an empty list.
  eng::Object* GetPart(int i) const { return Clamped(m_listParts, i); }
  eng::Object* GetFinishPart(int i) const { return Clamped(m_listFinishParts, i); }

 private:
  static eng::Object* Clamped(const std::vector<eng::Ref<eng::Object>>& list, int i);
};

}  // namespace qp

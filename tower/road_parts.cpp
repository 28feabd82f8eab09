/*
 * Looks up a template by clamped index: in a list of three, 7 gives entry 2.
 */
#include "tower/road_parts.h"

#include <algorithm>

namespace qp {

eng::Object* RoadParts::Clamped(const std::vector<eng::Ref<eng::Object>>& list, int i) {
  if (list.empty()) return nullptr;
  const int last = static_cast<int>(list.size()) - 1;
  return list[static_cast<size_t>(std::clamp(i, 0, last))].Get();
}

}  // namespace qp

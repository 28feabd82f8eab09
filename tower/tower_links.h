// What the tower builder needs of the finish ring, the bonus funnel and the gift logic. The
// finish's FinishLine implements TowerFinish and the funnel's Funnel implements TowerFunnel
// (the builder finds them with GetComponent); the gift logic sets TowerLinks::hasGifts at
// start-up. Without them the tower still builds: no finish glass, no funnel reset.
#pragma once
#include <functional>

#include "engine/core/math.h"

namespace qp {

class TowerFinish {
 public:
  virtual ~TowerFinish() = default;
  // Colours the finish plate, see-through when the finish keeps its glass.
  virtual void SetColor(const eng::Color& col, bool transparent) = 0;
  // The finish has no glass this level.
  virtual void DisableGlass() = 0;
};

class TowerFunnel {
 public:
  virtual ~TowerFunnel() = default;
  virtual void Reset() = 0;
};

struct TowerLinks {
  // HasGifts(): the number of a skin a gift can still unlock, or -1 when none is left.
  static inline std::function<int()> hasGifts;

  static int HasGifts() { return hasGifts ? hasGifts() : -1; }
};

}  // namespace qp

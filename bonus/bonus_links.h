// What the bonus stage asks of the ball and of the skin shop. The ball side is direct: a player
// ball is an object that carries a BallSkin. The shop (screens/, which bonus/ does not include) is
// reached through two functions the scene assembly sets, which the gift box tests replace; left
// empty, an item of page 1 is unlocked exactly when its "shop_item_unlocked_" key exists, and an
// unlock stores only that key. Static only; main thread only. Reset() empties them (tests).
#pragma once
#include <functional>

#include "ball/ball_skin.h"
#include "engine/core/object.h"

namespace qp {

struct BonusLinks {
  // wndShop.GetItemProgress and wndShop.UnlockItem.
  static inline std::function<float(int item)> shopItemProgress;
  static inline std::function<void(int item)> shopUnlockItem;

  static bool IsBall(const eng::Object* o) { return o && o->GetComponent<BallSkin>() != nullptr; }
  static void Reset() {
    shopItemProgress = {};
    shopUnlockItem = {};
  }
};

}  // namespace qp

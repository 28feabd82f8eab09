// What the bonus stage asks of the ball and the skin shop, reached through functions the scene
// assembly sets once at start-up. A function left empty is skipped (or answers the stated
// default), so a test scene sets only what it watches.
// Static only; main thread only. Reset() empties them all (tests).
#pragma once
#include <functional>

namespace eng {
class Object;
}

namespace qp {

struct BonusLinks {
  // The object is one of the player's balls (a skin model root: it carries a BallSkin).
  static inline std::function<bool(const eng::Object*)> isBall;
  // The model of ball skin `skin` (BallSkinMan.GetSkinInd); null past the list.
  static inline std::function<const eng::Object*(int skin)> skinModel;
  // The ball puts on the stored skin (Ball.ChangeSkin).
  static inline std::function<void()> changeBallSkin;
  // Shop hooks until the shop's static operations are wired: unlock progress of an item
  // (wndShop.GetItemProgress; without it an item of page 1 is unlocked exactly when its
  // "shop_item_unlocked_" key exists) and the unlock itself (wndShop.UnlockItem; without it
  // only that key is stored).
  static inline std::function<float(int item)> shopItemProgress;
  static inline std::function<void(int item)> shopUnlockItem;
  // Shatters the children of `source` (FinishPlate.Kill(source, destination)); without it the
  // bonus stage bursts them itself (BurstChildren).
  static inline std::function<void(eng::Object* source, eng::Object* destination)> shatter;

  static bool IsBall(const eng::Object* o) { return o && isBall && isBall(o); }
  static void Reset() {
    isBall = {};
    skinModel = {};
    changeBallSkin = {};
    shopItemProgress = {};
    shopUnlockItem = {};
    shatter = {};
  }
};

}  // namespace qp

// The bonus stage in the game scene: builds the generated stage (funnel, cup, digging stack,
// gift box) under the tower root, links it to the run controller and the shop through what
// the caller hands in, and wakes it. The scene assembly calls AssembleBonus once, after
// Stats is initialised and before the first level is built; the returned funnel object is
// the tower builder's m_objFunnel; the gift choice becomes TowerLinks::hasGifts.
#pragma once
#include <functional>
#include <vector>

#include "bonus/bonus_stage.h"
#include "engine/core/scene.h"
#include "tower/skin.h"

namespace qp {

class Cupp;

struct BonusAssemblyLinks {
  eng::Object* towerRoot = nullptr;  // the frame the builder places the funnel in
  std::vector<Skin> stackThemes;     // SkinMan's theme list
  // Game.onCuppFilled, Game.onFinish (the cup's and the gift box's), Game.onMoveCamera.
  std::function<void(Cupp&)> onCuppFilled;
  std::function<void()> onFinish;
  std::function<void(const eng::Vec3&)> onMoveCamera;
  // wndShop.GetItemProgress and wndShop.UnlockItem; the view tools leave them empty.
  std::function<float(int)> shopItemProgress;
  std::function<void(int)> shopUnlockItem;
};

BonusStage AssembleBonus(eng::Scene& scene, const BonusAssemblyLinks& links);

}  // namespace qp

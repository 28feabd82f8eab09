/*
 * Fills the static bonus and tower hooks, builds the stage, then puts the caller's callbacks on
 * the cup and the gift box before the funnel object goes active.
 */
#include "app/assembly/bonus_assembly.h"

#include "bonus/bonus_links.h"
#include "bonus/cupp.h"
#include "bonus/gift_box_proc.h"
#include "tower/tower_links.h"

namespace qp {

BonusStage AssembleBonus(eng::Scene& scene, const BonusAssemblyLinks& links) {
  BonusLinks::shopItemProgress = links.shopItemProgress;
  BonusLinks::shopUnlockItem = links.shopUnlockItem;
  TowerLinks::hasGifts = [] { return GiftBoxProc::HasGifts(); };

  BonusStageDesc desc;
  desc.parent = links.towerRoot;
  desc.stackThemes = links.stackThemes;
  BonusStage stage = BuildBonusStage(scene, desc);
  stage.cupp->m_onCuppFilled = links.onCuppFilled;
  stage.cupp->m_onFinish = links.onFinish;
  stage.cupp->m_onMoveCamera = links.onMoveCamera;
  // Set on the template before the stack wakes and copies it.
  stage.giftBox->m_onFinish = links.onFinish;
  // Activation comes last, so whatever wakes here already finds its callbacks set.
  stage.funnelObject->SetActive(true);
  return stage;
}

}  // namespace qp

#include "app/assembly/scene_assembly.h"

#include "app/assembly/screens_assembly.h"
#include "fx/sound_bank.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "ui/loc_table.h"
#include "ui/simple_loc_proc.h"
#include "ui/ui_proc.h"

namespace qp {
namespace {

void AssembleServices(SceneContext& ctx) {
  eng::Object* root = ctx.scene.CreateObject("Services");
  root->AddComponent<TimerCall>();
  BuildSounds(ctx.scene, root, ctx.contentDir + "/sounds.json");
  // Effects tap through the same limiter as everything else.
  ctx.services.EffectHostImpl().SetHaptic([](int mode) { Vibro::Tap(mode); });

  LocTable table;
  table.LoadFolder(ctx.contentDir + "/localization");
  ctx.scene.CreateObject("Localization", root)->AddComponent<SimpleLocProc>(table.Pairs());
}

void AssembleScreens(SceneContext& ctx) {
  const ScreensConfig config = ctx.settings ? ScreensConfig::FromSettings(*ctx.settings) : ScreensConfig();
  Screens screens = BuildScreens(ctx.scene, config);
  GameServices& services = ctx.services;
  screens.ui->m_hooks.startAnalytics = [&services] { services.StartOutsideServices(); };
  ActivateScreens(screens);
}

}  // namespace

bool AssembleScene(SceneContext& ctx, std::string& error) {
  AssembleServices(ctx);
  AssembleScreens(ctx);
  return true;
}

}  // namespace qp

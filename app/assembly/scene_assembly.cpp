/*
 * Builds the game scene in separate steps that hand their results on through one shared World.
 * BuildServices creates that World and so has to run first; the tower comes before the ball and
 * the bonus stage, which take its managers and root, and the shop step needs both the Game and the
 * screens. The canvas and the Game object stay inactive while references and callbacks are set,
 * and WakeScreens and WakeGame then start them. Callbacks into Game hold an eng::Ref and test it
 * on each call, so a late notification does nothing once Game is gone.
 */
#include "app/assembly/scene_assembly.h"

#include "app/assembly/background_surface.h"
#include "app/assembly/ball_assembly.h"
#include "app/assembly/bonus_assembly.h"
#include "app/assembly/camera_assembly.h"
#include "app/assembly/consent_assembly.h"
#include "app/assembly/finish_assembly.h"
#include "app/assembly/screens_assembly.h"
#include "app/assembly/skill_assembly.h"
#include "app/assembly/skins_assembly.h"
#include "app/assembly/tower_assembly.h"
#include "app/autoplay.h"
#include "app/autoplay_screens.h"
#include "app/harness_click.h"
#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "ball/camera_proc.h"
#include "ball/fire_ball_proc.h"
#include "base/stats.h"
#include "bonus/cupp.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/background.h"
#include "fx/sound_bank.h"
#include "fx/sounds_man.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "game/game.h"
#include "screens/game_ui.h"
#include "screens/loc_report.h"
#include "screens/loc_table.h"
#include "screens/simple_loc_proc.h"
#include "screens/ui_proc.h"
#include "screens/wnd_shop.h"
#include "tower/bg_color.h"
#include "tower/finish_plate.h"
#include "tower/ring_events.h"
#include "tower/road_builder.h"
#include "tower/rotate_spin.h"
#include "tower/skin_man.h"

namespace qp {
namespace {

// Radians per second of the tower's turn (about one turn in 3.5 s).
constexpr float kTowerSpin = 1.8f;

void AssembleServices(SceneContext& ctx) {
  eng::Object* root = ctx.scene.CreateObject("Services");
  root->AddComponent<TimerCall>();
  // Clips already in the making are taken over with OneAFrame timing; without them the bank is
  // built from sounds.json in the content folder.
  if (ctx.sounds)
    BuildSounds(ctx.scene, root, *ctx.sounds, ClipTiming::OneAFrame);
  else
    BuildSounds(ctx.scene, root, ctx.contentDir + "/sounds.json");
  // Effects tap through the same limiter as everything else.
  ctx.services.EffectHostImpl().SetHaptic([](int mode) { Vibro::Tap(mode); });
  // Effects that move a body move it through physics, so contacts see the move.
  ctx.services.EffectHostImpl().SetRigidMover([](eng::Object* obj, const eng::Vec3& pos) {
    // Returning false for a null object or one without a rigid body tells the effect host that
    // nothing was moved here.
    auto* body = obj ? obj->GetComponent<eng::RigidBody>() : nullptr;
    if (!body) return false;
    if (body->IsKinematic())
      body->MovePosition(pos);
    else
      body->SetPosition(pos);
    return true;
  });
  // playSound belongs to the RingEvents class, not to an object of this scene, so the callback
  // captures nothing that could go away with the scene.
  RingEvents::playSound = [](const std::string& name, float delay, float gap) { SoundsMan::Play(name, delay, gap); };

  LocTable table;
  table.LoadFolder(ctx.contentDir + "/localization");
  InstallTextOverflowReport();
  ctx.scene.CreateObject("Localization", root)->AddComponent<SimpleLocProc>(table.Pairs());
}

// BGColor knows the backdrop only through the surface adapter; both components sit on the same
// object, so they live and go together.
BGColor* AssembleBackground(eng::Scene& scene) {
  eng::Object* o = scene.CreateObject("Background");
  auto* backdrop = o->AddComponent<eng::Background>();
  return o->AddComponent<BGColor>(std::make_shared<EngineBackgroundSurface>(backdrop));
}

// The run controller's hooks into everything that reports to it.
void LinkGame(Game* game, const BallScene& ball, eng::Object* finishTemplate) {
  eng::Ref<Game> g = game;
  ball.mover->m_onCrash = [g] {
    if (g) g->onCrash();
  };
  RingEvents::onBrickCrash = [g] {
    if (g) g->onBrickCrash();
  };
  // Binding happens while Game still sleeps. The template's notifications are copied into each
  // instance, so rings made before this call would not have them.
  BindFinish(finishTemplate, {
                                 [g] {
                                   if (g) g->onFinishFirst();
                                 },
                                 [g] {
                                   if (g) g->onFinish();
                                 },
                                 [](int balls) {
                                   // The cup is looked up when the balls split, not captured here;
                                   // if there is none at that moment, the count is dropped.
                                   if (Cupp* c = Cupp::Instance()) c->SetWaitBalls(balls);
                                 },
                             });
}

// The built-in player presses the play area as a person's finger would.
void AddAutoplay(SceneContext& ctx, BallMover* mover) {
  // The object is made even without the autoplay option, so that ctx.autoplay can be switched on
  // later. Its active state is set before the components are added.
  ctx.autoplay = ctx.scene.CreateObject("Autoplay");
  ctx.autoplay->SetActive(ctx.options.autoplay);
  auto* player = ctx.autoplay->AddComponent<Autoplay>();
  player->m_ball = mover;
  // The closure captures the engine itself and not ctx, so it depends only on the engine outliving
  // the player.
  EngineRuntime* engine = &ctx.engine;
  player->m_press = [engine](bool down) { engine->GetInput().InjectPress(down); };
  player->GetObject()->AddComponent<AutoplayScreens>()->m_click = ClickByHandler;
}

}  // namespace

// What one step leaves for the next. The pointers are borrowed: nothing here frees them. The
// header only declares the type, which shared_ptr allows because it stores the deleter where World
// is complete.
struct SceneAssembly::World {
  BGColor* background = nullptr;
  CameraScene camera;
  eng::Object* finishTemplate = nullptr;
  TowerScene tower;
  BallScene ball;
  eng::Object* gameObject = nullptr;
  Game* game = nullptr;
  ScreensConfig config;
  Screens screens;
};

// Each call starts a fresh World and forgets the pointers of an earlier one.
void SceneAssembly::BuildServices(SceneContext& ctx) {
  m_world = std::make_shared<World>();
  World& w = *m_world;
  AssembleServices(ctx);
  w.background = AssembleBackground(ctx.scene);
  w.camera = AssembleCamera(ctx.scene, ctx.options.freeCamera);
}

// The finish template is made first because the tower takes it as an input. The check comes before
// anything is dereferenced, and BuildBall relies on it for the builder and the theme list.
bool SceneAssembly::BuildTower(SceneContext& ctx, std::string& error) {
  World& w = *m_world;
  eng::Scene& scene = ctx.scene;
  w.finishTemplate = MakeFinishTemplate(scene);
  w.tower = AssembleTower(scene, ctx.contentDir, {w.finishTemplate, nullptr});
  TowerScene& tower = w.tower;
  if (!tower.builder || !tower.skins || tower.skins->m_list.empty()) {
    error = "the tower content (levels, themes, shapes) could not be assembled";
    return false;
  }
  // The tower turns under the ball: holding drops through whatever part passes below. It turns
  // as one kinematic body, so physics moves one compound of walls and one of plain parts per
  // step instead of every part.
  tower.core->AddComponent<eng::RigidBody>()->SetKinematic(true);
  tower.core->AddComponent<RotateSpin>()->m_speed = kTowerSpin;
  return true;
}

void SceneAssembly::BuildBall(SceneContext& ctx) {
  World& w = *m_world;
  eng::Scene& scene = ctx.scene;
  TowerScene& tower = w.tower;
  w.ball = AssembleBall(scene, ctx.contentDir, tower.managers, nullptr, ctx.ballSkins);

  BonusAssemblyLinks links;
  links.towerRoot = tower.root;
  links.stackThemes = tower.skins->m_list;
  // These go through wndShop's static functions at the moment of the call, so the links can be
  // made before BuildShop has run.
  links.shopItemProgress = [](int item) { return wndShop::GetItemProgress(item); };
  links.shopUnlockItem = [](int item) { wndShop::UnlockItem(item); };

  // The run controller wakes last, once everything it reaches exists.
  w.gameObject = scene.CreateObject("Game");
  // Put to sleep before its components are added: BuildShop sets Game's ui, camera, ball mover and
  // road builder only later, and Game must not start without them.
  w.gameObject->SetActive(false);
  w.gameObject->AddComponent<FireBallProc>();
  w.game = w.gameObject->AddComponent<Game>();
  eng::Ref<Game> g = w.game;
  links.onCuppFilled = [g](Cupp& c) {
    if (g) g->onCuppFilled(&c);
  };
  // The bonus stage reports its end to the same Game::onFinish as the finish ring does in
  // LinkGame.
  links.onFinish = [g] {
    if (g) g->onFinish();
  };
  links.onMoveCamera = [g](const eng::Vec3& p) {
    if (g) g->onMoveCamera(p);
  };
  BonusStage bonus = AssembleBonus(scene, links);
  // The builder gets the funnel only now, because the bonus stage that makes it needs the tower's
  // root first.
  tower.builder->m_objFunnel = bonus.funnelObject;
}

void SceneAssembly::BuildGameScreens(SceneContext& ctx) {
  World& w = *m_world;
  // Without settings the defaults apply: gesture target 0 and empty addresses. The result is kept
  // in World because BuildShop reads the store address from it.
  w.config = ctx.settings ? ScreensConfig::FromSettings(*ctx.settings) : ScreensConfig();
  w.screens = qp::BuildScreens(ctx.scene, w.config);
  Screens& screens = w.screens;
  UIProc::Hooks& hooks = screens.ui->m_hooks;
  screens.ui->m_game = w.game;
  screens.ui->m_camProc = w.camera.proc;
  GameServices* services = &ctx.services;
  // Only hands UIProc the means to start the outside services; they start when it calls the hook.
  hooks.startAnalytics = [services] { services->StartOutsideServices(); };
}

// Needs BuildBall and BuildGameScreens to have run. It fills in Game's references while Game is
// still inactive, then connects the inputs: the play area, the built-in player and the skill
// player.
void SceneAssembly::BuildShop(SceneContext& ctx) {
  World& w = *m_world;
  Screens& screens = w.screens;
  Game* game = w.game;
  eng::Ref<Game> g = game;
  const ScreensConfig& config = w.config;
  const SkinScreens skins = BuildSkinScreens(screens.layerScreens, screens.layerPopups, config.storeUrl);
  WireSkinScreens(skins, *screens.ui, w.camera.proc, screens.hud);

  game->m_ui = screens.ui;
  game->m_camera = w.camera.proc;
  game->m_ballMover = w.ball.mover;
  game->m_roadBuilder = w.tower.builder;
  game->m_bg = w.background;
  LinkGame(game, w.ball, w.finishTemplate);
  ctx.engine.SetPlayArea([g](bool pressed) {
    if (g) g->onClick(pressed);
  });
  AddAutoplay(ctx, w.ball.mover);
  AddSkillPlayer(ctx, w.ball.mover, w.tower.core);
}

// The consent flow hooks into UIProc's start-up, which runs when the screens go live.
bool SceneAssembly::BuildConsent(SceneContext& ctx, std::string& error) {
  return AssembleConsent(ctx, m_world->screens, error);
}

// Activation is what starts the components, so both calls belong after all the wiring, the consent
// hooks included. The screens go first.
void SceneAssembly::WakeScreens() { ActivateScreens(m_world->screens); }
void SceneAssembly::WakeGame() { m_world->gameObject->SetActive(true); }

}  // namespace qp

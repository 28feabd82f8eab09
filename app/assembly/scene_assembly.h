// Builds the game scene of one run: the sound bank and delayed calls, the localization
// dictionary, the tower, ball, camera and bonus stage, the screens and the consent flow, then
// the run controller that ties them together. App builds it in steps (SceneAssembly: the
// world, the screens, the waking), once the engine systems and the game services exist, so
// that a browser page can draw between them.
#pragma once
#include <memory>
#include <string>

#include "app/engine_runtime.h"
#include "app/game_services.h"
#include "app/options.h"
#include "ball/ball_skin_models.h"
#include "engine/core/scene.h"
#include "fx/sound_bank.h"

namespace qp {

struct SceneContext {
  eng::Scene& scene;
  eng::MainLoop& loop;
  const Options& options;
  std::string contentDir;
  std::string dataDir;
  EngineRuntime& engine;
  GameServices& services;
  const eng::Settings* settings = nullptr;   // build settings (content/settings.json)
  SoundBankSynthesis* sounds = nullptr;      // the clips being made; null: made from the content file
  BallSkinPreparation* ballSkins = nullptr;  // the ball models' meshes being made; null: made here
  // Filled by AssembleScene: the built-in player (active with --autoplay; the script turns it
  // on and off).
  eng::Object* autoplay = nullptr;
};

// The scene in the making: each step keeps what the next one wires up.
class SceneAssembly {
 public:
  // The world, in order: the services, background and camera; the tower (false with a reason
  // when the content cannot make a playable scene); the ball, bonus stage and the sleeping run
  // controller.
  void BuildServices(SceneContext& ctx);
  bool BuildTower(SceneContext& ctx, std::string& error);
  void BuildBall(SceneContext& ctx);
  // Then the screens: the game's screens; the shop and the skin screens with the run
  // controller's links and the built-in players; the consent flow (false with a reason).
  void BuildGameScreens(SceneContext& ctx);
  void BuildShop(SceneContext& ctx);
  bool BuildConsent(SceneContext& ctx, std::string& error);
  // Then everything wakes: the screen controller starts (consent, main menu), then the run
  // controller builds the level.
  void WakeScreens();
  void WakeGame();

 private:
  struct World;
  std::shared_ptr<World> m_world;
};

}  // namespace qp

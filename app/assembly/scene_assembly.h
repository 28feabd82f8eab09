// Builds the game scene of one run: the sound bank and delayed calls, the localization
// dictionary, and (as each part of the game lands) the tower, ball, camera, screens and bonus
// stage, then the run controller that ties them together. App calls AssembleScene once, after
// the engine systems and the game services exist.
#pragma once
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

// False with a reason when the content cannot make a playable scene.
bool AssembleScene(SceneContext& ctx, std::string& error);

}  // namespace qp

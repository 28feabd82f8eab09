// The quarrypop process: opens the services (store, clock, settings, remote configuration),
// builds the scene, and runs the main loop headless (the harness) or in a window.
// One App per process; Run returns the exit status.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "app/assembly/scene_assembly.h"
#include "app/engine_runtime.h"
#include "app/game_services.h"
#include "app/harness.h"
#include "app/options.h"
#include "app/run_stats.h"
#include "ball/ball_skin_models.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/services/clock.h"
#include "engine/services/http.h"
#include "engine/services/remote_config.h"
#include "engine/services/settings.h"
#include "engine/services/store.h"
#include "fx/sound_bank.h"

namespace qp {

class App {
 public:
  App() = default;
  ~App();
  int Run(const Options& options);

 private:
  // Everything before the first frame, in steps (a browser page draws between them); each
  // returns false with `error` set when the run cannot start.
  bool Prepare(std::string& error);
  bool OpenStoreAndScene(std::string& error);
  bool OpenEngine(std::string& error);
  bool OpenDevice(std::string& error);
  void StartSystems();
  bool StartServices(std::string& error);
  void StartAds();
  bool BuildTower(std::string& error);
  bool BuildConsent(std::string& error);
  void WakeGame();
  bool OpenTrace(std::string& error);
  bool OpenStore(std::string& error);
  void SetUpClockAndRandom();
  bool SetUpRemoteConfig(std::string& error);
  void Loop();
  void ReportSlowFrame(int frame) const;
  void SaveRequestedScreenshot();

  Options m_options;
  std::vector<ScriptAction> m_script;  // read at the start, handed to the harness
  std::string m_contentDir;
  FILE* m_traceFile = nullptr;
  bool m_traceOwned = false;
  eng::KeyValueStore m_store;
  eng::ClockService m_clock;
  eng::Settings m_settings;
  std::unique_ptr<eng::Http> m_http;
  std::unique_ptr<eng::RemoteConfig> m_remote;
  std::unique_ptr<eng::Scene> m_scene;
  std::unique_ptr<eng::MainLoop> m_loop;
  std::unique_ptr<Harness> m_harness;
  std::unique_ptr<EngineRuntime> m_engine;
  std::unique_ptr<GameServices> m_services;
  std::unique_ptr<SceneContext> m_sceneContext;
  class HouseAdsService* m_houseAds = nullptr;  // the scene's ad service (StartAds)
  SceneAssembly m_assembly;
  // Started first, taken by the scene assembly.
  std::unique_ptr<SoundBankSynthesis> m_sounds;
  std::unique_ptr<BallSkinPreparation> m_ballSkins;
  RunStats m_stats;
  std::unique_ptr<eng::System> m_storeRetry;
};

}  // namespace qp

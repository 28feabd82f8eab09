// The game's plain services for one run: the progress store (Stats), the analytics facades and
// their clients (event logs in the data folder), the effect runners and the effect host.
// The clients exist from start-up; the outside services start only when the consent flow says
// so (StartOutsideServices). App owns one and destroys it before the scene.
#pragma once
#include <memory>
#include <string>

#include "base/log_clients.h"
#include "engine/core/main_loop.h"
#include "engine/services/clock.h"
#include "engine/services/http.h"
#include "engine/services/remote_config.h"
#include "engine/services/settings.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"
#include "fx/engine_effect_host.h"

namespace qp {

class GameServices {
 public:
  struct Deps {
    eng::KeyValueStore& store;
    eng::ClockService& clock;
    eng::RemoteConfig& remote;
    const eng::Settings& settings;
    eng::Http* http;
    eng::MainLoop& loop;
    std::string dataDir;
  };

  explicit GameServices(const Deps& deps);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  // The app-analytics, attribution and social services; runs once, after consent.
  void StartOutsideServices();
  bool OutsideServicesStarted() const { return m_started; }
  EngineEffectHost& EffectHostImpl() { return m_effectHost; }

 private:
  eng::MainLoop& m_loop;
  EffectSystem m_effects;
  EngineEffectHost m_effectHost;
  std::unique_ptr<LogAppAnalyticsClient> m_appAnalytics;
  std::unique_ptr<LogAttributionClient> m_attribution;
  std::unique_ptr<LogSocialClient> m_social;
  bool m_started = false;
};

}  // namespace qp

/*
 * Connects the static facades for statistics, analytics and effects to objects that live for one
 * run. The constructor builds three event-log clients, lends them to the facades and puts their
 * logs and the effect runner on the main loop; the destructor undoes this while the objects still
 * exist. Starting the outside services is a separate step that takes effect once.
 */
#include "app/game_services.h"

#include "base/analytics.h"
#include "base/analytics_trace.h"
#include "base/core_config.h"
#include "base/fb_man.h"
#include "base/firebase_man.h"
#include "base/stats.h"
#include "engine/core/trace.h"

namespace qp {
namespace {

EventLog::Config LogConfig(const GameServices::Deps& d, const char* file, const char* client, const char* urlKey,
                           const char* apiKey) {
  EventLog::Config c;
  c.path = d.dataDir + "/" + file;
  c.clientName = client;
  c.uploadUrl = d.settings.GetString(urlKey, "");
  // A null key name, as attribution and social pass, skips the lookup and leaves the API key
  // empty.
  c.apiKey = apiKey ? d.settings.GetString(apiKey, "") : "";
  return c;
}

}  // namespace

GameServices::GameServices(const Deps& d) : m_loop(d.loop) {
  Stats::Init(d.store, d.clock, d.remote);
  CoreConfig::Load(d.settings);
  AnalyticsTrace::SetSink([](const char* via, const std::string& name, const Params& params) {
    // Checked first so that parameters are not turned into JSON while tracing is off.
    if (!eng::Trace::Enabled()) return;
    eng::Trace::Emit("analytics", {{"via", via}, {"name", name}, {"params", ParamsToJson(params)}});
  });

  m_appAnalytics = std::make_unique<LogAppAnalyticsClient>(
      LogConfig(d, "analytics.jsonl", "app_analytics", "analytics_upload_url", "analytics_api_key"), d.http);
  m_attribution = std::make_unique<LogAttributionClient>(
      LogConfig(d, "attribution.jsonl", "attribution", "attribution_upload_url", nullptr), d.http);
  m_social =
      std::make_unique<LogSocialClient>(LogConfig(d, "social.jsonl", "social", "social_upload_url", nullptr), d.http);
  FireBaseMan::SetClient(m_appAnalytics.get());
  Analytics::SetAttributionClient(m_attribution.get());
  FBMan::SetClient(m_social.get());
  m_loop.AddSystem(&m_appAnalytics->Log());
  m_loop.AddSystem(&m_attribution->Log());
  m_loop.AddSystem(&m_social->Log());

  m_loop.AddSystem(&m_effects);
  EffectHost::Install(&m_effectHost);
}

GameServices::~GameServices() {
  // The loop and the facades were given plain pointers to members, so these are withdrawn here,
  // before the members are destroyed.
  EffectHost::Install(nullptr);
  m_loop.RemoveSystem(&m_effects);
  m_loop.RemoveSystem(&m_appAnalytics->Log());
  m_loop.RemoveSystem(&m_attribution->Log());
  m_loop.RemoveSystem(&m_social->Log());
  FireBaseMan::SetClient(nullptr);
  Analytics::SetAttributionClient(nullptr);
  FBMan::SetClient(nullptr);
  AnalyticsTrace::SetSink(nullptr);
  Stats::Shutdown();
}

void GameServices::StartOutsideServices() {
  if (m_started) return;
  m_started = true;
  Analytics::Initialize();
  FireBaseMan::Init();
  FBMan::Instance().InitFB();
}

}  // namespace qp

/*
 * Passes events straight to the trace and, on Initialize, starts install attribution before
 * releasing the milestones GameAnalytics has held back. The client is a borrowed pointer, so it
 * must stay alive until Reset.
 */
#include "base/analytics.h"

#include "base/analytics_trace.h"
#include "base/core_config.h"
#include "base/game_analytics.h"
#include "engine/core/log.h"

namespace qp {

void Analytics::SendEvent(const std::string& eventName) { AnalyticsTrace::Emit("Analytics", eventName, Params()); }

void Analytics::SendEvent(const std::string& eventName, const Params& parameters) {
  AnalyticsTrace::Emit("Analytics", eventName, parameters);
}

void Analytics::Initialize() {
  _isInitialized = true;
  InitAppsflyer();
  // Comes last because the waiting milestones go out through the client started just above.
  GameAnalytics::DeliverWaiting();
}

void Analytics::InitAppsflyer() {
  if (!s_attribution) {
    eng::LogWarning("analytics", "no attribution client: install attribution stays off");
    return;
  }
  // The key and id are read at this moment, so CoreConfig::Load must have run before.
  s_attribution->Init(CoreConfig::AppsFlyerKey, CoreConfig::AppID_IOS);
  s_attribution->StartDataCollection();
  s_attribution->StartAdRevenue();
}

StrParams Analytics::ToStrStr(const Params& parameters) {
  StrParams out;
  out.reserve(parameters.Size());
  // Repeated names stay separate pairs; 3.0f becomes "3" and true becomes "True".
  for (const auto& [key, value] : parameters) out.emplace_back(key, ParamText(value));
  return out;
}

void Analytics::Reset() {
  _isInitialized = false;
  s_attribution = nullptr;
  GameAnalytics::DropWaiting();
}

}  // namespace qp

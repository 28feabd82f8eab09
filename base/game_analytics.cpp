/*
 * Narrows the stream of level starts to the listed milestones and turns each into an attribution
 * event. Fresh and waiting milestones both end in Deliver, so one is traced when it is handed
 * over, not when it is queued.
 */
#include "base/game_analytics.h"

#include <algorithm>
#include <string>

#include "base/analytics.h"
#include "base/analytics_trace.h"

namespace qp {

void GameAnalytics::SendLevelStartCounter(int level) {
  if (std::find(kMilestoneLevels.begin(), kMilestoneLevels.end(), level) == kMilestoneLevels.end()) return;
  const std::string name = "level_" + std::to_string(level) + "_start";
  StrParams params = {{"level", std::to_string(level)}};
  // Nothing reaches the attribution service before the player's consent step has completed.
  if (!Analytics::IsInitialized()) {
    s_waiting.emplace_back(name, std::move(params));
    return;
  }
  Deliver(name, params);
}

void GameAnalytics::DeliverWaiting() {
  // The list is emptied before the loop, so a later call cannot send the same milestones twice.
  auto waiting = std::exchange(s_waiting, {});
  for (const auto& [name, params] : waiting) Deliver(name, params);
}

void GameAnalytics::Deliver(const std::string& name, const StrParams& params) {
  Params traced;
  for (const auto& [key, text] : params) traced.Add(key, ParamValue(text));
  AnalyticsTrace::Emit("GameAnalytics", name, traced);
  // Without a client the event is traced but not kept for later.
  if (AttributionClient* client = Analytics::GetAttributionClient()) client->SendEvent(name, params);
}

}  // namespace qp

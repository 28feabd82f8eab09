#include "base/game_analytics.h"

#include <algorithm>
#include <string>

#include "base/analytics.h"
#include "base/analytics_trace.h"

namespace qp {

void GameAnalytics::SendLevelStartCounter(int level) {
  if (std::find(kMilestoneLevels.begin(), kMilestoneLevels.end(), level) == kMilestoneLevels.end()) return;
  const std::string name = "level_" + std::to_string(level) + "_start";
  const StrParams params = {{"level", std::to_string(level)}};
  AnalyticsTrace::Emit("GameAnalytics", name, Params{{"level", ParamValue(params[0].second)}});
  if (AttributionClient* client = Analytics::GetAttributionClient()) client->SendEvent(name, params);
}

}  // namespace qp

// Level milestones for the install-attribution service: `Game.Restart` reports every level
// start and only the listed levels go out, through the client `Analytics` was given. Until
// `Analytics.Initialize` (consent settled) a milestone waits; Initialize delivers the waiting ones.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/analytics_params.h"

namespace qp {

class GameAnalytics {
 public:
  static constexpr std::array<int, 14> kMilestoneLevels = {10,  20,  40,  70,  100, 130, 150,
                                                           175, 200, 250, 300, 375, 450, 600};
  static void SendLevelStartCounter(int level);
  // Hands the waiting milestones to the attribution client, in the order they were sent.
  static void DeliverWaiting();
  static void DropWaiting() { s_waiting.clear(); }

 private:
  static void Deliver(const std::string& name, const StrParams& params);
  static inline std::vector<std::pair<std::string, StrParams>> s_waiting;
};

}  // namespace qp

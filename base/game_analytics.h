// Level milestones for the install-attribution service: `Game.Restart` reports every level
// start and only the listed levels go out, through the client `Analytics` was given.
#pragma once
#include <array>

namespace qp {

class GameAnalytics {
 public:
  static constexpr std::array<int, 14> kMilestoneLevels = {10,  20,  40,  70,  100, 130, 150,
                                                           175, 200, 250, 300, 375, 450, 600};
  static void SendLevelStartCounter(int level);
};

}  // namespace qp

// The ad formats the game asks for, as the facade and the adapter name them. `All` asks the
// adapter for every format at start-up; `None` for nothing.
#pragma once

namespace qp {

enum class ADType : int { All = 0, Banner = 1, Interstitial = 2, Rewarded = 3, MREC = 4, None = 5 };

}  // namespace qp

// The colours the game's screens are drawn in, so every screen draws from the same ones. Used by
// the widgets and the screen assembly.
#pragma once
#include "engine/core/math.h"

namespace qp::widgets::palette {

inline constexpr eng::Color kInk{0.13f, 0.14f, 0.24f, 1};
inline constexpr eng::Color kOutline{0.10f, 0.10f, 0.20f, 0.9f};
inline constexpr eng::Color kGreen{0.26f, 0.80f, 0.37f, 1};
inline constexpr eng::Color kGreenBase{0.15f, 0.56f, 0.25f, 1};
inline constexpr eng::Color kOrange{1.00f, 0.66f, 0.13f, 1};
inline constexpr eng::Color kOrangeBase{0.86f, 0.42f, 0.05f, 1};
inline constexpr eng::Color kBlue{0.22f, 0.60f, 1.00f, 1};
inline constexpr eng::Color kBlueBase{0.12f, 0.38f, 0.80f, 1};
inline constexpr eng::Color kPink{1.00f, 0.30f, 0.50f, 1};
inline constexpr eng::Color kPinkBase{0.78f, 0.14f, 0.34f, 1};
inline constexpr eng::Color kGold{1.00f, 0.82f, 0.20f, 1};
inline constexpr eng::Color kGoldDeep{0.93f, 0.60f, 0.08f, 1};
inline constexpr eng::Color kCard{0.98f, 0.98f, 1.0f, 1};
inline constexpr eng::Color kCardLine{0.90f, 0.92f, 0.97f, 1};
inline constexpr eng::Color kMuted{0.62f, 0.65f, 0.74f, 1};
inline constexpr eng::Color kDim{0.04f, 0.05f, 0.12f, 0.62f};

}  // namespace qp::widgets::palette

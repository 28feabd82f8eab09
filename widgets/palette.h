// The colours the game's screens and its house ad cards are drawn in: the screens all draw from
// the first group; the promo cards take the look of the game's first colour theme, so the ad
// reads as the game itself. Used by the widgets, the screen assembly and ads/house_ad_cards.
#pragma once
#include <cstdint>

#include "engine/core/math.h"

namespace qp::widgets::palette {

// 0xRRGGBB as a colour, each channel a byte over 255 (as base/hex_color.h reads "#RRGGBB").
constexpr eng::Color Hex(uint32_t rgb, float alpha = 1) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, alpha};
}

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
inline constexpr eng::Color kMuted{0.62f, 0.65f, 0.74f, 1};  // tracks and quiet faces, never text on a card
// Secondary text on the light cards: 5:1 against kCard, as body text needs (4.5:1).
inline constexpr eng::Color kInkSoft{0.40f, 0.42f, 0.50f, 1};
inline constexpr eng::Color kDim{0.04f, 0.05f, 0.12f, 0.62f};

// The promo's colours: the first theme's sky and sunset, its wall pieces and ball, the three
// ring colours in turn, and the dark backdrop behind a full-screen card.
inline constexpr eng::Color kPromoSky = Hex(0xFFD3A5);
inline constexpr eng::Color kPromoSunset = Hex(0xFD6585);
inline constexpr eng::Color kPromoWall = Hex(0x2E1A47);
inline constexpr eng::Color kPromoBall = Hex(0x6A3093);
inline constexpr eng::Color kPromoRings[3] = {Hex(0xFFF1C1), Hex(0xFFC48C), Hex(0xFF8C94)};
inline constexpr eng::Color kPromoBackdrop{0.05f, 0.02f, 0.1f, 0.93f};

}  // namespace qp::widgets::palette

// Pictures the UI makes in code instead of loading: a rounded-rectangle corner sheet (drawn as
// nine slices so corners stay round at any size), a filled disc and rings for circular bars.
// Each is made once on first use and shared; white with coverage in alpha, so images tint them.
#pragma once
#include "engine/render/texture.h"

namespace eng {

namespace UISprites {
// 64 x 64: a disc of radius 32, so each quarter is one rounded corner.
const TexturePtr& RoundedRect();
const TexturePtr& Disc();
// A ring whose width is thickness (0..1) of its radius; made once per thickness in hundredths.
TexturePtr Ring(float thickness);
// The RGBA pixels of a disc or ring (inner radius as a fraction of the outer one), anti-aliased.
std::vector<uint8_t> RingPixels(int size, float innerFraction);
}  // namespace UISprites

}  // namespace eng

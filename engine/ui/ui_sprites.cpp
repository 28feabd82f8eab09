/*
 * Computes white RGBA pixels whose alpha is the coverage of a disc or ring, then uploads them as
 * textures. The texture getters share RingPixels and keep their results in function-local statics,
 * so later calls do no pixel work.
 */
#include "engine/ui/ui_sprites.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace eng {

namespace UISprites {

std::vector<uint8_t> RingPixels(int size, float innerFraction) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
  const float r = size * 0.5f, inner = r * innerFraction;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Distance is taken from the pixel's centre, hence the 0.5. At size 64 the corner pixel has
      // d of about 44.5 against r = 32, so its alpha clamps to 0.
      const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // Coverage of a one-pixel-wide edge on both rims.
      float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      if (innerFraction > 0) a = std::min(a, std::clamp(d - inner + 0.5f, 0.0f, 1.0f));
      px[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return px;
}

const TexturePtr& RoundedRect() {
  static const TexturePtr tex = [] {
    const auto px = RingPixels(64, 0);
    return Texture::Create(64, 64, px.data());
  }();
  return tex;
}

const TexturePtr& Disc() {
  static const TexturePtr tex = [] {
    const auto px = RingPixels(256, 0);
    return Texture::Create(256, 256, px.data());
  }();
  return tex;
}

TexturePtr Ring(float thickness) {
  static std::map<int, TexturePtr> made;
  // Rounding to hundredths limits the cache to 100 textures: 0.254 becomes key 25, an inner
  // fraction of 0.75. Key 100 gives a full disc.
  const int key = std::clamp(static_cast<int>(std::lround(thickness * 100)), 1, 100);
  TexturePtr& t = made[key];
  if (!t) {
    const auto px = RingPixels(256, 1.0f - key / 100.0f);
    t = Texture::Create(256, 256, px.data());
  }
  return t;
}

}  // namespace UISprites

}  // namespace eng

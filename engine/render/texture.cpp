/*
 * Keeps a picture as RGBA8 pixels in memory along with the range of rows changed since that range
 * was last empty. The loaders decode into a temporary buffer and pass it to Create, which copies
 * it through UpdateAll and Update. Target textures take another path: they hold no pixels here and
 * start with no rows marked. The destructor gives the GPU handle back through the active device.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/render_device.h"

// Static linkage keeps our copy of stb_image private to this file, whatever other modules do.
// The game's pictures are PNG: the other decoders would only add to the page's download.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace eng {

// m_pixels is sized from the clamped members, not the arguments, so m_width and m_height must be
// declared before it in the class. A 2 × 3 texture gets 24 zero bytes; a target gets none.
Texture::Texture(int width, int height, TextureFilter filter, TextureWrap wrap, bool target)
    : m_width(std::max(1, width)),
      m_height(std::max(1, height)),
      m_filter(filter),
      m_wrap(wrap),
      m_pixels(target ? 0 : size_t(m_width) * size_t(m_height) * 4, 0),
      m_target(target) {
  // All rows start as changed, so a texture created without pixels still counts as having zeroed
  // content to upload.
  if (!target) MarkRows(0, m_height);
}

Texture::~Texture() {
  // Without a handle or an active device there is nothing to call, so textures may outlive the
  // device.
  if (m_gpu)
    if (RenderDevice* d = RenderDevice::Active()) d->ReleaseTexture(m_gpu);
}

std::shared_ptr<Texture> Texture::Create(int width, int height, const uint8_t* rgba, TextureFilter filter,
                                         TextureWrap wrap) {
  ENG_ASSERT(width > 0 && height > 0, "a texture needs a positive width and height");
  auto t = std::make_shared<Texture>(width, height, filter, wrap);
  if (rgba) t->UpdateAll(rgba);
  return t;
}

std::shared_ptr<Texture> Texture::CreateTarget(int width, int height) {
  ENG_ASSERT(width > 0 && height > 0, "a target texture needs a positive width and height");
  return std::make_shared<Texture>(width, height, TextureFilter::Linear, TextureWrap::Clamp, true);
}

std::shared_ptr<Texture> Texture::CreateFilled(int width, int height, const uint8_t rgba[4], TextureFilter filter,
                                               TextureWrap wrap) {
  ENG_ASSERT(width > 0 && height > 0, "a texture needs a positive width and height");
  auto t = std::make_shared<Texture>(width, height, filter, wrap);
  uint32_t texel;
  std::memcpy(&texel, rgba, 4);
  // Texel by texel in place: a glyph atlas page is 4 MB, and a second picture to copy from
  // would double what start-up allocates and touches.
  uint8_t* px = t->m_pixels.data();
  // Writes around Update and needs no MarkRows, since the constructor has already marked every
  // row.
  for (size_t i = 0, n = t->m_pixels.size(); i < n; i += 4) std::memcpy(px + i, &texel, 4);
  return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for four channels whatever the file holds, which is the layout Create
  // expects; n only reports the file's own count.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    LogWarning("render", "cannot read picture " + path + ": " + stbi_failure_reason());
    return nullptr;
  }
  auto t = Create(w, h, data);
  stbi_image_free(data);
  return t;
}

std::shared_ptr<Texture> Texture::LoadMemory(const uint8_t* bytes, size_t size, const std::string& nameForLog) {
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!data) {
    LogWarning("render", "cannot decode picture " + nameForLog + ": " + stbi_failure_reason());
    return nullptr;
  }
  auto t = Create(w, h, data);
  stbi_image_free(data);
  return t;
}

const std::shared_ptr<Texture>& Texture::White() {
  static const uint8_t kWhite[4] = {255, 255, 255, 255};
  // Created on first use and shared by all callers; the static pointer keeps it alive until the
  // process exits.
  static const std::shared_ptr<Texture> white = Create(1, 1, kWhite, TextureFilter::Nearest);
  return white;
}

// Copies a w × h block to (x, y), clipped to the texture. The source must hold the full unclipped
// block, tightly packed.
void Texture::Update(int x, int y, int w, int h, const uint8_t* rgba) {
  ENG_ASSERT(!m_target, "a target texture is drawn by the GPU; draw into it with TexturePasses");
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(m_width, x + w), y1 = std::min(m_height, y + h);
  // A block wholly outside, or a null source, changes no pixels and marks no rows.
  if (x0 >= x1 || y0 >= y1 || !rgba) return;
  const size_t rowBytes = size_t(x1 - x0) * 4;
  for (int row = y0; row < y1; ++row) {
    // The source stride stays the unclipped w. With x = -2 and w = 5 on a texture 10 wide, x0 is 0
    // and x1 is 3, so each row skips two source texels and copies 12 bytes.
    const uint8_t* src = rgba + (size_t(row - y) * size_t(w) + size_t(x0 - x)) * 4;
    std::memcpy(&m_pixels[(size_t(row) * size_t(m_width) + size_t(x0)) * 4], src, rowBytes);
  }
  MarkRows(y0, y1);
}

void Texture::UpdateAll(const uint8_t* rgba) { Update(0, 0, m_width, m_height, rgba); }

void Texture::MarkRows(int begin, int end) {
  // Equal ends mean nothing is pending, so the new range replaces the old one. Otherwise the two
  // are joined into one span: rows 2 to 4 and 10 to 12 become 2 to 12, including the unchanged
  // rows between.
  if (m_dirtyBegin == m_dirtyEnd) {
    m_dirtyBegin = begin;
    m_dirtyEnd = end;
  } else {
    m_dirtyBegin = std::min(m_dirtyBegin, begin);
    m_dirtyEnd = std::max(m_dirtyEnd, end);
  }
}

}  // namespace eng

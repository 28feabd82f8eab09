// The shared glyph atlas: glyph bitmaps rasterised by FreeType at a pixel size, packed in rows
// into square RGBA pages (white, coverage in alpha, so text and images share one shader). Keyed
// by (face, glyph id, pixel size). Each page is a render Texture, which keeps its CPU pixels and
// uploads only the rows changed since the last frame, so the atlas works the same headless.
// Owned by the UI system; entries are never evicted (a game's text set is small).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace eng {

class FontFace;

struct AtlasGlyph {
  int page = -1;     // -1: empty glyph (a space), nothing to draw
  int x = 0, y = 0;  // top-left texel in the page
  int width = 0, height = 0;
  int left = 0, top = 0;  // bitmap offset from the pen position: right, and up from the baseline
  int pixelSize = 0;      // size it was rasterised at (requests above kMaxPixelSize are scaled)
  Vec4 uv{0};             // u0, v0 (top), u1, v1 (bottom)
};

class GlyphAtlas {
 public:
  static constexpr int kMaxPixelSize = 160;

  explicit GlyphAtlas(int pageSize = 1024);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Rasterises on first request. pixelSize is clamped to [1, kMaxPixelSize].
  const AtlasGlyph& Get(const FontFace& face, uint32_t glyph, int pixelSize);

  int PageSize() const { return m_pageSize; }
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  const TexturePtr& PageTexture(int page) const { return m_pages[page]->texture; }
  size_t GlyphCount() const { return m_glyphs.size(); }

 private:
  struct Page {
    TexturePtr texture;
    int cursorX = 0, cursorY = 0, rowHeight = 0;
  };
  bool Place(int w, int h, int& page, int& x, int& y);
  void AddPage();

  int m_pageSize;
  std::vector<std::unique_ptr<Page>> m_pages;
  std::unordered_map<uint64_t, AtlasGlyph> m_glyphs;
  std::vector<uint8_t> m_scratch;
};

}  // namespace eng

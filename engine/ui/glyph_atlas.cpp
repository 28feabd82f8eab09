/*
 * Turns a face, glyph id and pixel size into a rectangle of a texture page, rasterising with
 * FreeType on the first request and answering later ones from a map. A miss goes from Get through
 * Place, which reserves room on the last page or on a new one, to an upload into that page's
 * texture. Blank and failed glyphs are remembered too, so they are not tried again.
 */
#include "engine/ui/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/font_library.h"

namespace eng {

namespace {
// Empty texels around each glyph keep bilinear sampling of scaled text from bleeding in the
// neighbours.
constexpr int kPadding = 2;

// Glyph id in the low 24 bits, size in the next 16, face id above. Nothing is masked, so a glyph
// id must stay below 2^24 or it would run into the size.
uint64_t Key(int face, uint32_t glyph, int size) {
  return (static_cast<uint64_t>(face) << 40) | (static_cast<uint64_t>(size) << 24) | glyph;
}
}  // namespace

GlyphAtlas::GlyphAtlas(int pageSize) : m_pageSize(pageSize) {
  ENG_ASSERT(pageSize >= 64, "give the glyph atlas pages of at least 64 x 64 texels");
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::AddPage() {
  auto page = std::make_unique<Page>();
  // White everywhere: coverage lives in alpha only, so linear filtering never darkens edges.
  static constexpr uint8_t kClearWhite[4] = {255, 255, 255, 0};
  page->texture = Texture::CreateFilled(m_pageSize, m_pageSize, kClearWhite);
  m_pages.push_back(std::move(page));
}

// Fills rows left to right, padding each glyph on its left and top. On a new page a 10 x 12 glyph
// lands at (2, 2) and moves cursorX to 12, so the next one starts at x = 14. False, with nothing
// reserved, when the glyph would not fit even an empty page.
bool GlyphAtlas::Place(int w, int h, int& pageIndex, int& x, int& y) {
  if (w + kPadding > m_pageSize || h + kPadding > m_pageSize) return false;
  if (m_pages.empty()) AddPage();
  Page* page = m_pages.back().get();
  if (page->cursorX + w + kPadding > m_pageSize) {
    page->cursorX = 0;
    page->cursorY += page->rowHeight;
    page->rowHeight = 0;
  }
  if (page->cursorY + h + kPadding > m_pageSize) {
    AddPage();
    page = m_pages.back().get();
  }
  pageIndex = static_cast<int>(m_pages.size()) - 1;
  x = page->cursorX + kPadding;
  y = page->cursorY + kPadding;
  page->cursorX += w + kPadding;
  page->rowHeight = std::max(page->rowHeight, h + kPadding);
  return true;
}

// The reference stays valid while the atlas lives: entries are not erased, and an unordered_map
// does not move its elements when it rehashes.
const AtlasGlyph& GlyphAtlas::Get(const FontFace& face, uint32_t glyph, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const uint64_t key = Key(face.Id(), glyph, pixelSize);
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;

  AtlasGlyph out;
  out.pixelSize = pixelSize;
  FT_Face ft = face.FtFace();
  // Light hinting snaps only vertically, so the horizontal advances from shaping still match.
  if (FT_Set_Pixel_Sizes(ft, 0, pixelSize) == 0 &&
      FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
      FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT) == 0) {
    const FT_Bitmap& bm = ft->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    int page = -1, x = 0, y = 0;
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Place(w, h, page, x, y)) {
      m_scratch.assign(static_cast<size_t>(w) * h * 4, 255);
      for (int row = 0; row < h; ++row) {
        const uint8_t* src = bm.buffer + row * bm.pitch;
        uint8_t* dst = m_scratch.data() + static_cast<size_t>(row) * w * 4;
        for (int col = 0; col < w; ++col) dst[col * 4 + 3] = src[col];
      }
      m_pages[page]->texture->Update(x, y, w, h, m_scratch.data());
      const float s = 1.0f / m_pageSize;
      out.page = page;
      out.x = x;
      out.y = y;
      out.width = w;
      out.height = h;
      out.left = ft->glyph->bitmap_left;
      out.top = ft->glyph->bitmap_top;
      out.uv = Vec4(x * s, y * s, (x + w) * s, (y + h) * s);
    }
  }
  return m_glyphs.emplace(key, out).first->second;
}

}  // namespace eng

/*
 * Draws a string as textured glyph quads, laying it out in pixels first and converting back to
 * canvas units for placement. Draw asks LayoutFor for the layout, which is rebuilt only when its
 * inputs differ from the stored key, then emits the glyphs once per outline direction and once for
 * the fill.
 */
#include "engine/ui/ui_text.h"

#include <cmath>

#include "engine/ui/glyph_atlas.h"

namespace eng {

namespace {
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.size == b.size && a.bold == b.bold && a.align == b.align && a.vAlign == b.vAlign &&
         a.lineSpacing == b.lineSpacing && a.wrap == b.wrap && a.direction == b.direction && a.font == b.font;
}
}  // namespace

const TextLayout& UIText::LayoutFor(TextShaper& shaper, Vec2 size, float pixelsPerUnit) {
  const Vec2 box = size * pixelsPerUnit;
  TextStyle style = m_style;
  // Size 60 at 0.5 pixels per unit is laid out at 30. The scaled size and box are what the cache
  // key stores, so a change of canvas scale also forces a new layout.
  style.size = m_style.size * pixelsPerUnit;
  if (m_laidOnce && m_laidText == m_text && SameStyle(m_laidStyle, style) && m_laidBox == box &&
      m_laidAuto == m_autoSize && m_laidMin == m_minSize && m_laidMax == m_maxSize)
    return m_layout;
  m_layout = m_autoSize ? shaper.LayoutLabel(m_text, style, box, m_minSize * pixelsPerUnit, m_maxSize * pixelsPerUnit)
                        : shaper.Layout(m_text, style, box);
  // A cut text is reported when it differs from the last one. A layout that fits clears the memory
  // below, so being cut again later is reported again.
  if (!m_layout.elided.empty() && m_layout.elided != m_reportedElided && s_overflow) s_overflow(*this, m_layout.elided);
  m_reportedElided = m_layout.elided;
  m_laidText = m_text;
  m_laidStyle = style;
  m_laidBox = box;
  m_laidAuto = m_autoSize;
  m_laidMin = m_minSize;
  m_laidMax = m_maxSize;
  m_laidOnce = true;
  return m_layout;
}

void UIText::Draw(const UIRect& rect, const UIDrawContext& ctx) {
  const Color color = ctx.Tinted(m_color);
  // Fully transparent text leaves before layout, and its outline is not drawn either.
  if (m_text.empty() || color.a <= 0 || !ctx.shaper || !ctx.atlas) return;
  const float ppu = ctx.pixelsPerUnit;
  const TextLayout& layout = LayoutFor(*ctx.shaper, rect.Size(), ppu);
  // Bitmaps exist at whole sizes only; a layout size of 30.4 uses size 30, and the scale below
  // stretches it by about 1.013.
  const int pixelSize = static_cast<int>(std::lround(layout.size));
  // Sizes past the atlas limit reuse the largest bitmap, scaled.
  const float bitmapScale =
      layout.size / static_cast<float>(std::min(std::max(pixelSize, 1), GlyphAtlas::kMaxPixelSize));
  // Snap glyphs to whole pixels when the widget is drawn unrotated at the canvas scale.
  const Vec2 ex = Vec2(ctx.toScreen[0]), ey = Vec2(ctx.toScreen[1]);
  const bool snap = std::abs(ex.y) < 1e-4f && std::abs(ey.x) < 1e-4f && std::abs(ex.x - ppu) < 1e-3f * ppu;

  auto emit = [&](Vec2 shift, Color c) {
    for (const PositionedGlyph& g : layout.glyphs) {
      const AtlasGlyph& a = ctx.atlas->Get(*g.face, g.glyph, pixelSize);
      if (a.page < 0) continue;
      // Layout pixels (y down from the top) to local units (y up from the bottom).
      const float x0 = g.x + a.left * bitmapScale, y0 = g.y - a.top * bitmapScale;
      const float x1 = x0 + a.width * bitmapScale, y1 = y0 + a.height * bitmapScale;
      auto local = [&](float px, float py) { return Vec2(rect.min.x + px / ppu, rect.max.y - py / ppu) + shift; };
      Vec2 pos[4] = {ctx.ToScreen(local(x0, y1)), ctx.ToScreen(local(x1, y1)), ctx.ToScreen(local(x1, y0)),
                     ctx.ToScreen(local(x0, y0))};
      if (snap) {
        // All four corners move by the offset that rounds the top-left one, so the glyph shifts
        // without changing size.
        const Vec2 d = glm::round(pos[3]) - pos[3];
        for (Vec2& p : pos) p += d;
      }
      // Same corner order as pos: bottom-left, bottom-right, top-right, top-left.
      const Vec2 uv[4] = {{a.uv.x, a.uv.w}, {a.uv.z, a.uv.w}, {a.uv.z, a.uv.y}, {a.uv.x, a.uv.y}};
      ctx.out->AddQuad(ctx.atlas->PageTexture(a.page), pos, uv, c);
    }
  };
  // The outline is the text drawn eight times, shifted, and must come before the fill so the fill
  // covers its middle. Diagonals use 0.7 to keep the distance near the width: 2 gives (1.4, 1.4),
  // about 1.98 long.
  if (m_outlineWidth > 0) {
    const Color oc = ctx.Tinted(m_outlineColor);
    const float w = m_outlineWidth;
    const Vec2 dirs[8] = {{w, 0},
                          {-w, 0},
                          {0, w},
                          {0, -w},
                          {w * 0.7f, w * 0.7f},
                          {-w * 0.7f, w * 0.7f},
                          {w * 0.7f, -w * 0.7f},
                          {-w * 0.7f, -w * 0.7f}};
    for (const Vec2& d : dirs) emit(d, oc);
  }
  emit(Vec2(0), color);
}

}  // namespace eng

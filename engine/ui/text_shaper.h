// Turns UTF-8 text into positioned glyphs: FriBiDi resolves the paragraph direction and the
// embedding levels, the text is split into runs by level, script and font (the fallback chain
// of FontLibrary), each run is shaped by HarfBuzz (Arabic joining, Indic reordering, Thai marks),
// then lines are broken to a width where the language allows (line_breaks.h; a word wider than
// the box is cut at a cluster edge and the layout reports it), reordered to visual order per line and aligned in a box.
// Shaping results do not depend on the size and are cached by (text, font choice, direction);
// Layout at a size is a cheap pass over them. Owned by the UI system; main thread only.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class FontFace;
class FontLibrary;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };
enum class TextDirection { Auto, LeftToRight, RightToLeft };

struct TextStyle {
  float size = 40;  // em size in pixels
  bool bold = false;
  TextAlign align = TextAlign::Center;
  TextVAlign vAlign = TextVAlign::Middle;
  float lineSpacing = 1;                          // multiple of the primary font's line height
  bool wrap = true;                               // break lines to the box width
  TextDirection direction = TextDirection::Auto;  // Auto: from the first strong letter of each paragraph
  std::string font;                               // preferred chain entry ("Thai", ...); empty: chain order
};

struct PositionedGlyph {
  const FontFace* face = nullptr;
  uint32_t glyph = 0;       // 0 is .notdef: no font had the character
  float x = 0, y = 0;       // pen position on the baseline, pixels, y down from the box top
  uint32_t byteOffset = 0;  // the character (cluster start) it came from
};

struct TextLine {
  size_t firstGlyph = 0, glyphCount = 0;
  float x = 0, width = 0;  // left edge and advance width in the box
  float baseline = 0;
  bool rightToLeft = false;             // paragraph direction
  float inkLeft = 0, inkRight = 0;      // the drawing's extent from the line's left edge (unhinted)
  uint32_t byteBegin = 0, byteEnd = 0;  // the text the line holds (logical order, its end spaces included)
};

struct TextLayout {
  std::vector<PositionedGlyph> glyphs;  // visual order, line by line
  std::vector<TextLine> lines;
  float size = 0;               // the size used (auto-size picks one)
  float width = 0, height = 0;  // extent of the text block
  bool fits = true;             // every line within the box width and the block within its height
  bool cutInsideWord = false;   // a word wider than the box was cut where the language allows no break
  std::string elided;           // the text as drawn when even the floor size did not fit it (ends with "…")
  int missingGlyphs = 0;
};

class TextShaper {
 public:
  explicit TextShaper(FontLibrary& fonts);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // Lays the text out in a box of box.x by box.y pixels (a size of 0 or less is unbounded).
  TextLayout Layout(std::string_view text, const TextStyle& style, Vec2 box);
  // Auto-size: the largest whole size in [minSize, maxSize] whose layout fits the box (minSize
  // when none does).
  TextLayout LayoutFit(std::string_view text, const TextStyle& style, Vec2 box, float minSize, float maxSize);
  // A label's fit: one line (when style.wrap is off) at the largest size down to the floor, then
  // lines broken where the language allows, then the longest start of the text that fits at the
  // floor with an ellipsis (layout.elided tells the text drawn).
  TextLayout LayoutLabel(std::string_view text, const TextStyle& style, Vec2 box, float floor, float maxSize);

  FontLibrary& Fonts() { return m_fonts; }
  void ClearCache();
  size_t CacheSize() const { return m_cache.size(); }

  struct Shaped;  // size-independent shaping result (text_shaper.cpp)

 private:
  const Shaped& Shape(std::string_view text, const TextStyle& style);
  // Keeps a new shaping in the cache, dropping the least recently used past the limit.
  const Shaped& Remember(std::string key, std::unique_ptr<Shaped> shaped);
  TextLayout LayoutShaped(const Shaped& shaped, const TextStyle& style, Vec2 box) const;
  TextLayout FitShaped(const Shaped& shaped, const TextStyle& style, Vec2 box, float minSize, float maxSize) const;
  TextLayout Elide(std::string_view text, const TextStyle& style, Vec2 box);

  FontLibrary& m_fonts;
  // Least recently used first; bounded so a counter that changes every frame cannot grow it.
  std::list<std::pair<std::string, std::unique_ptr<Shaped>>> m_lru;
  std::unordered_map<std::string, decltype(m_lru)::iterator> m_cache;
  static constexpr size_t kCacheLimit = 512;
};

}  // namespace eng

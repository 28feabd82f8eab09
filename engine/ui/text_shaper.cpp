#include "engine/ui/text_shaper.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/font_library.h"
#include "engine/ui/line_breaks.h"
#include "engine/ui/utf8.h"

namespace eng {

namespace {

struct ShapedGlyph {
  const FontFace* face;
  uint32_t glyph;
  float advance, offsetX, offsetY;  // ems
  uint32_t cluster;                 // code point index in the text
  float inkLeft, inkRight;          // ems from the pen: where the glyph's drawing starts and ends
};

// The horizontal ink of a glyph: a bold "J" reaches left of its pen, an italic end right of its advance.
void GlyphInk(hb_font_t* font, hb_codepoint_t glyph, float em, float& left, float& right) {
  hb_glyph_extents_t ext{};
  if (!hb_font_get_glyph_extents(font, glyph, &ext) || ext.width == 0) {
    left = right = 0;
    return;
  }
  left = std::min(ext.x_bearing, ext.x_bearing + ext.width) * em;
  right = std::max(ext.x_bearing, ext.x_bearing + ext.width) * em;
}

struct Run {
  uint32_t begin, end;              // code point range
  int level;                        // bidi embedding level: odd is right to left
  std::vector<ShapedGlyph> glyphs;  // visual order within the run (HarfBuzz output)
};

struct Paragraph {
  uint32_t begin, end;
  bool rtl;
  std::vector<Run> runs;  // logical order
};

bool IsBreakSpace(char32_t c) {
  return c == 0x20 || c == 0x3000 || c == 0x200B || c == 0x1680 || (c >= 0x2000 && c <= 0x200A);
}

bool IsIgnorable(char32_t c) {
  return c < 0x20 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF;
}

bool IsNeutralScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

struct TextShaper::Shaped {
  std::vector<char32_t> cps;
  std::vector<uint32_t> bytes;
  std::vector<float> advance;         // ems; a cluster's advance sits on its first code point
  std::vector<uint8_t> clusterStart;  // a line may be cut before this code point
  std::vector<uint8_t> breakBefore;   // a line may break before this code point (line_breaks.h)
  std::vector<Paragraph> paras;
  float ascender = 0.8f, descender = -0.2f, lineGap = 0;
  int missing = 0;
  uint32_t textBytes = 0;
};

namespace {

// A line may end before a code point where the line-breaking rules allow it and a shaped cluster
// starts there (never inside a ligature or between a letter and its marks).
void MarkLineBreaks(TextShaper::Shaped& s, uint32_t paraBegin, uint32_t paraEnd) {
  const std::vector<LineBreak> breaks = FindLineBreaks(s.cps.data() + paraBegin, paraEnd - paraBegin);
  for (uint32_t i = paraBegin + 1; i < paraEnd; ++i)
    s.breakBefore[i] = breaks[i - paraBegin] != LineBreak::None && s.clusterStart[i];
}

}  // namespace

TextShaper::TextShaper(FontLibrary& fonts) : m_fonts(fonts) {}
TextShaper::~TextShaper() = default;

void TextShaper::ClearCache() {
  m_cache.clear();
  m_lru.clear();
}

namespace {

// The cache's key: the text, then everything of the style that changes the shaping (not the size:
// shaping is in ems).
std::string ShapeKey(std::string_view text, const TextStyle& style) {
  std::string key(text);
  key += '\x1f';
  key += style.bold ? 'b' : 'r';
  key += static_cast<char>('0' + static_cast<int>(style.direction));
  key += style.font;
  return key;
}

// Code points with the byte offset of each; carriage returns dropped and tabs drawn as spaces.
void DecodeCleaned(std::string_view text, TextShaper::Shaped& s) {
  std::vector<char32_t> raw;
  std::vector<uint32_t> rawBytes;
  DecodeUtf8(text, raw, &rawBytes);
  s.cps.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == U'\r') continue;
    s.cps.push_back(raw[i] == U'\t' ? U' ' : raw[i]);
    s.bytes.push_back(rawBytes[i]);
  }
  const size_t n = s.cps.size();
  s.textBytes = static_cast<uint32_t>(text.size());
  s.advance.assign(n, 0.0f);
  s.clusterStart.assign(n, 0);
  s.breakBefore.assign(n, 0);
}

// Per-paragraph working arrays, kept across the paragraphs of one text.
struct ParagraphScratch {
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiBracketType> brackets;
  std::vector<FriBidiLevel> levels;
  std::vector<hb_script_t> scripts;
  std::vector<FontFace*> faces;
};

// Bidi embedding levels of one paragraph; answers whether the paragraph runs right to left.
bool ResolveBidi(const FriBidiChar* cps, uint32_t len, TextDirection direction, ParagraphScratch& w) {
  w.types.resize(len);
  w.brackets.resize(len);
  w.levels.resize(len);
  fribidi_get_bidi_types(cps, len, w.types.data());
  fribidi_get_bracket_types(cps, len, w.types.data(), w.brackets.data());
  FriBidiParType dir = direction == TextDirection::LeftToRight   ? FRIBIDI_PAR_LTR
                       : direction == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                 : FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(w.types.data(), w.brackets.data(), len, &dir, w.levels.data()) == 0) {
    std::fill(w.levels.begin(), w.levels.end(), FriBidiLevel(0));
    dir = FRIBIDI_PAR_LTR;
  }
  return FRIBIDI_IS_RTL(dir);
}

// Scripts: neutral characters (spaces, digits, marks) take the script around them.
void ResolveScripts(hb_unicode_funcs_t* ufuncs, const char32_t* cps, uint32_t len, ParagraphScratch& w) {
  w.scripts.resize(len);
  hb_script_t last = HB_SCRIPT_INVALID;
  for (uint32_t i = 0; i < len; ++i) {
    const hb_script_t sc = hb_unicode_script(ufuncs, cps[i]);
    w.scripts[i] = IsNeutralScript(sc) ? last : sc;
    if (!IsNeutralScript(sc)) last = sc;
  }
  hb_script_t next = HB_SCRIPT_COMMON;
  for (uint32_t i = len; i-- > 0;) {
    if (w.scripts[i] == HB_SCRIPT_INVALID)
      w.scripts[i] = next;
    else
      next = w.scripts[i];
  }
}

// Fonts: keep the current run's face for neutrals it can draw, so a space or a mark never splits
// a word from its font.
void ChooseFaces(FontLibrary& fonts, hb_unicode_funcs_t* ufuncs, const char32_t* cps, uint32_t len, bool bold,
                 int preferred, FontFace* primary, ParagraphScratch& w) {
  w.faces.resize(len);
  FontFace* current = nullptr;
  for (uint32_t i = 0; i < len; ++i) {
    const char32_t c = cps[i];
    const bool neutral = IsNeutralScript(hb_unicode_script(ufuncs, c));
    FontFace* f = nullptr;
    if (neutral && current && (IsIgnorable(c) || current->HasGlyph(c))) f = current;
    if (!f) f = fonts.FaceFor(c, w.scripts[i], bold, preferred);
    if (!f) f = current ? current : primary;
    w.faces[i] = f;
    current = f;
  }
}

// Shapes the run [runStart, runEnd) of a paragraph with its face; the whole paragraph goes in as
// context, so joining across run edges is right.
void ShapeRun(hb_buffer_t* buf, FontFace* face, const uint32_t* paraCps, uint32_t len, uint32_t paraBegin,
              uint32_t runStart, uint32_t runEnd, const ParagraphScratch& w, TextShaper::Shaped& s, Run& run) {
  hb_buffer_clear_contents(buf);
  hb_buffer_add_utf32(buf, paraCps, static_cast<int>(len), runStart, static_cast<int>(runEnd - runStart));
  hb_buffer_set_direction(buf, (w.levels[runStart] & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, w.scripts[runStart]);
  hb_buffer_set_language(buf, hb_language_get_default());
  hb_shape(face->HbFont(), buf, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  const float em = 1.0f / face->UnitsPerEm();
  run.glyphs.reserve(count);
  for (unsigned g = 0; g < count; ++g) {
    const uint32_t cluster = paraBegin + info[g].cluster;
    ShapedGlyph sg{
        face, info[g].codepoint, pos[g].x_advance * em, pos[g].x_offset * em, pos[g].y_offset * em, cluster, 0, 0};
    GlyphInk(face->HbFont(), info[g].codepoint, em, sg.inkLeft, sg.inkRight);
    run.glyphs.push_back(sg);
    s.advance[cluster] += pos[g].x_advance * em;
    s.clusterStart[cluster] = 1;
    if (info[g].codepoint == 0 && !IsIgnorable(s.cps[cluster])) ++s.missing;
  }
}

// Cuts a paragraph into runs of one level, script and face, and shapes each.
void ShapeRuns(hb_buffer_t* buf, uint32_t paraBegin, uint32_t len, const ParagraphScratch& w, TextShaper::Shaped& s,
               Paragraph& para) {
  const auto* paraCps = reinterpret_cast<const uint32_t*>(s.cps.data() + paraBegin);
  uint32_t runStart = 0;
  for (uint32_t i = 1; i <= len; ++i) {
    if (i < len && w.levels[i] == w.levels[runStart] && w.scripts[i] == w.scripts[runStart] &&
        w.faces[i] == w.faces[runStart])
      continue;
    Run run{paraBegin + runStart, paraBegin + i, w.levels[runStart], {}};
    if (FontFace* face = w.faces[runStart])
      ShapeRun(buf, face, paraCps, len, paraBegin, runStart, i, w, s, run);
    else
      s.missing += static_cast<int>(i - runStart);
    para.runs.push_back(std::move(run));
    runStart = i;
  }
}

// The face of the style's own font, or of the library's first, whose metrics the lines take.
FontFace* PrimaryFace(FontLibrary& fonts, const TextStyle& style, int preferred) {
  if (preferred < 0) return fonts.Primary(style.bold);
  return style.bold ? fonts.Chain()[preferred].bold : fonts.Chain()[preferred].regular;
}

// Bidi levels, scripts, faces and glyphs of one paragraph [begin, end), then its break marks.
void ShapeParagraph(FontLibrary& fonts, TextShaper::Shaped& s, Paragraph& para, const TextStyle& style, int preferred,
                    FontFace* primary, ParagraphScratch& w, hb_buffer_t* buf) {
  const uint32_t len = para.end - para.begin;
  if (len == 0) return;
  const char32_t* cps = s.cps.data() + para.begin;
  para.rtl = ResolveBidi(reinterpret_cast<const FriBidiChar*>(cps), len, style.direction, w);
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  ResolveScripts(ufuncs, cps, len, w);
  ChooseFaces(fonts, ufuncs, cps, len, style.bold, preferred, primary, w);
  ShapeRuns(buf, para.begin, len, w, s, para);
  MarkLineBreaks(s, para.begin, para.end);
}

}  // namespace

const TextShaper::Shaped& TextShaper::Remember(std::string key, std::unique_ptr<Shaped> shaped) {
  m_lru.emplace_back(key, std::move(shaped));
  m_cache[key] = std::prev(m_lru.end());
  if (m_cache.size() > kCacheLimit) {
    m_cache.erase(m_lru.front().first);
    m_lru.pop_front();
  }
  return *m_lru.back().second;
}

const TextShaper::Shaped& TextShaper::Shape(std::string_view text, const TextStyle& style) {
  std::string key = ShapeKey(text, style);
  if (auto it = m_cache.find(key); it != m_cache.end()) {
    m_lru.splice(m_lru.end(), m_lru, it->second);
    return *it->second->second;
  }

  auto shaped = std::make_unique<Shaped>();
  Shaped& s = *shaped;
  DecodeCleaned(text, s);
  const int preferred = style.font.empty() ? -1 : m_fonts.EntryIndex(style.font);
  FontFace* primary = PrimaryFace(m_fonts, style, preferred);
  if (primary) {
    s.ascender = primary->Ascender();
    s.descender = primary->Descender();
    s.lineGap = primary->LineGap();
  }

  // Paragraphs end at line feeds and paragraph separators; each is laid out on its own.
  const uint32_t n = static_cast<uint32_t>(s.cps.size());
  ParagraphScratch scratch;
  hb_buffer_t* buf = hb_buffer_create();
  for (uint32_t begin = 0; begin <= n;) {
    uint32_t end = begin;
    while (end < n && s.cps[end] != U'\n' && s.cps[end] != 0x2029) ++end;
    Paragraph para{begin, end, style.direction == TextDirection::RightToLeft, {}};
    ShapeParagraph(m_fonts, s, para, style, preferred, primary, scratch, buf);
    s.paras.push_back(std::move(para));
    begin = end + 1;
  }
  hb_buffer_destroy(buf);
  return Remember(std::move(key), std::move(shaped));
}

namespace {

// A line placed at dx whose drawing would stick out of the box is moved in, when it fits at all:
// a glyph's ink may reach past its advance (a bold "J" at the left edge, an "f" at the right).
float KeepInkInBox(float dx, const TextLine& line, float boxWidth) {
  if (line.inkRight - line.inkLeft > boxWidth) return dx;
  if (dx + line.inkRight > boxWidth) dx = boxWidth - line.inkRight;
  if (dx + line.inkLeft < 0) dx = -line.inkLeft;
  return dx;
}

}  // namespace

TextLayout TextShaper::Layout(std::string_view text, const TextStyle& style, Vec2 box) {
  return LayoutShaped(Shape(text, style), style, box);
}

TextLayout TextShaper::LayoutFit(std::string_view text, const TextStyle& style, Vec2 box, float minSize,
                                 float maxSize) {
  return FitShaped(Shape(text, style), style, box, minSize, maxSize);
}

TextLayout TextShaper::FitShaped(const Shaped& shaped, const TextStyle& style, Vec2 box, float minSize,
                                 float maxSize) const {
  TextStyle st = style;
  int lo = static_cast<int>(std::ceil(std::max(1.0f, minSize)));
  int hi = static_cast<int>(std::floor(std::max(maxSize, static_cast<float>(lo))));
  st.size = static_cast<float>(hi);
  TextLayout best = LayoutShaped(shaped, st, box);
  if (best.fits || hi <= lo) return best;
  st.size = static_cast<float>(lo);
  best = LayoutShaped(shaped, st, box);
  if (!best.fits) return best;
  // lo fits, hi does not: bisect for the largest size that fits.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    st.size = static_cast<float>(mid);
    TextLayout l = LayoutShaped(shaped, st, box);
    if (l.fits) {
      lo = mid;
      best = std::move(l);
    } else {
      hi = mid;
    }
  }
  return best;
}

TextLayout TextShaper::LayoutLabel(std::string_view text, const TextStyle& style, Vec2 box, float floor,
                                   float maxSize) {
  TextStyle st = style;
  if (!style.wrap) {
    TextLayout oneLine = FitShaped(Shape(text, st), st, box, floor, maxSize);
    if (oneLine.fits) return oneLine;
    st.wrap = true;
  }
  TextLayout wrapped = FitShaped(Shape(text, st), st, box, floor, maxSize);
  if (wrapped.fits) return wrapped;
  st.size = std::max(1.0f, std::ceil(floor));
  return Elide(text, st, box);
}

namespace {

// Byte offsets where a shorter text may end: the start of every cluster after the first.
std::vector<uint32_t> ClusterEnds(const TextShaper::Shaped& s, std::string_view text) {
  std::vector<uint32_t> ends;
  for (size_t i = 1; i < s.cps.size(); ++i)
    if (s.clusterStart[i]) ends.push_back(s.bytes[i]);
  ends.push_back(static_cast<uint32_t>(text.size()));
  return ends;
}

std::string WithEllipsis(std::string_view text, uint32_t end) {
  std::string out(text.substr(0, end));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out + "\u2026";
}

}  // namespace

TextLayout TextShaper::Elide(std::string_view text, const TextStyle& style, Vec2 box) {
  const std::vector<uint32_t> ends = ClusterEnds(Shape(text, style), text);
  // The longest start of the text that fits with the ellipsis after it; none fits: the ellipsis.
  size_t lo = 0, hi = ends.size();
  std::string best = "\u2026";
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    std::string candidate = WithEllipsis(text, ends[mid]);
    if (LayoutShaped(Shape(candidate, style), style, box).fits) {
      best = std::move(candidate);
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  TextLayout out = LayoutShaped(Shape(best, style), style, box);
  out.elided = std::move(best);
  out.fits = false;
  return out;
}

namespace {

// A run's glyphs kept on one line: the code points [from, to) of the run.
struct Piece {
  int level;
  const std::vector<ShapedGlyph>* glyphs;
  uint32_t from, to;
};

// Greedy fill from lineStart: the line ends at the last legal break before the first character
// that would cross maxWidth. One word wider than the box is cut at the last cluster edge that
// still fits; that is no break of the language, so it is reported through cutInsideWord.
uint32_t FindLineEnd(const TextShaper::Shaped& s, uint32_t lineStart, uint32_t paraEnd, float size, float maxWidth,
                     bool& cutInsideWord) {
  uint32_t lastBreak = lineStart;
  float width = 0;
  for (uint32_t i = lineStart; i < paraEnd; ++i) {
    if (i > lineStart && s.breakBefore[i]) lastBreak = i;
    const float w = width + s.advance[i] * size;
    if (w > maxWidth && i > lineStart && !IsBreakSpace(s.cps[i])) {
      if (lastBreak > lineStart) return lastBreak;
      cutInsideWord = true;
      uint32_t cut = i;
      while (cut > lineStart && !s.clusterStart[cut]) --cut;
      if (cut == lineStart) {
        cut = i + 1;
        while (cut < paraEnd && !s.clusterStart[cut]) ++cut;
      }
      return cut;
    }
    width = w;
  }
  return paraEnd;
}

// The pieces of the runs that fall on [lineStart, visibleEnd), in visual order: every stretch at
// or above each bidi level reversed, highest level first.
void VisualPieces(const Paragraph& para, uint32_t lineStart, uint32_t visibleEnd, std::vector<Piece>& pieces) {
  pieces.clear();
  int maxLevel = 0, minOdd = 255;
  for (const Run& run : para.runs) {
    const uint32_t from = std::max(run.begin, lineStart), to = std::min(run.end, visibleEnd);
    if (from >= to) continue;
    pieces.push_back({run.level, &run.glyphs, from, to});
    maxLevel = std::max(maxLevel, run.level);
    if (run.level & 1) minOdd = std::min(minOdd, run.level);
  }
  for (int level = maxLevel; level >= minOdd && level > 0; --level) {
    for (size_t i = 0; i < pieces.size();) {
      if (pieces[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < pieces.size() && pieces[j].level >= level) ++j;
      std::reverse(pieces.begin() + static_cast<long>(i), pieces.begin() + static_cast<long>(j));
      i = j;
    }
  }
}

// Puts the pieces' glyphs on the line from pen 0 and measures the line's advance and ink.
void PlaceGlyphs(const TextShaper::Shaped& s, const std::vector<Piece>& pieces, float size, float baseline,
                 TextLayout& out, TextLine& line) {
  line.firstGlyph = out.glyphs.size();
  float pen = 0;
  float inkMin = std::numeric_limits<float>::infinity(), inkMax = -inkMin;
  for (const Piece& p : pieces) {
    for (const ShapedGlyph& g : *p.glyphs) {
      if (g.cluster < p.from || g.cluster >= p.to) continue;
      const float x = pen + g.offsetX * size;
      out.glyphs.push_back({g.face, g.glyph, x, baseline - g.offsetY * size, s.bytes[g.cluster]});
      if (g.inkRight > g.inkLeft) {
        inkMin = std::min(inkMin, x + g.inkLeft * size);
        inkMax = std::max(inkMax, x + g.inkRight * size);
      }
      pen += g.advance * size;
    }
  }
  line.glyphCount = out.glyphs.size() - line.firstGlyph;
  line.width = pen;
  // Rasterised, an edge pixel that the outline only grazes still shows: a pixel of bleed.
  line.inkLeft = inkMin <= inkMax ? inkMin - 1 : 0;
  line.inkRight = inkMin <= inkMax ? inkMax + 1 : pen;
}

// Moves the laid-out lines to their alignment in the box and says whether the block fits it.
void AlignInBox(const TextShaper::Shaped& s, const TextStyle& style, Vec2 box, float lineHeight, TextLayout& out) {
  const float size = style.size;
  float blockWidth = 0;
  for (const TextLine& l : out.lines) blockWidth = std::max(blockWidth, l.width);
  const float alignWidth = box.x > 0 ? box.x : blockWidth;
  const float blockHeight = lineHeight * static_cast<float>(out.lines.size() - 1) + (s.ascender - s.descender) * size;
  float dy = 0;
  if (box.y > 0 && style.vAlign == TextVAlign::Middle) dy = (box.y - blockHeight) * 0.5f;
  if (box.y > 0 && style.vAlign == TextVAlign::Bottom) dy = box.y - blockHeight;
  for (TextLine& l : out.lines) {
    float dx = 0;
    if (style.align == TextAlign::Center) dx = (alignWidth - l.width) * 0.5f;
    if (style.align == TextAlign::Right) dx = alignWidth - l.width;
    dx = KeepInkInBox(dx, l, alignWidth);
    l.x = dx;
    l.baseline += dy;
    for (size_t i = l.firstGlyph; i < l.firstGlyph + l.glyphCount; ++i) {
      out.glyphs[i].x += dx;
      out.glyphs[i].y += dy;
    }
  }
  out.width = blockWidth;
  out.height = blockHeight;
  if (box.y > 0 && blockHeight > box.y + 0.01f) out.fits = false;
  if (box.x > 0 && !style.wrap && blockWidth > box.x + 0.01f) out.fits = false;
  for (const TextLine& l : out.lines)
    if (box.x > 0 && l.inkRight - l.inkLeft > box.x + 0.01f) out.fits = false;
  if (out.cutInsideWord) out.fits = false;
}

}  // namespace

TextLayout TextShaper::LayoutShaped(const Shaped& s, const TextStyle& style, Vec2 box) const {
  TextLayout out;
  out.size = style.size;
  out.missingGlyphs = s.missing;
  const float size = style.size;
  const bool limitWidth = style.wrap && box.x > 0;
  const float maxWidth = limitWidth ? box.x + 0.01f : std::numeric_limits<float>::infinity();
  const float lineHeight = (s.ascender - s.descender + s.lineGap) * size * style.lineSpacing;

  std::vector<Piece> pieces;
  float baseline = s.ascender * size;
  for (const Paragraph& para : s.paras) {
    uint32_t lineStart = para.begin;
    do {
      const uint32_t lineEnd = FindLineEnd(s, lineStart, para.end, size, maxWidth, out.cutInsideWord);
      uint32_t visibleEnd = lineEnd;
      while (visibleEnd > lineStart && IsBreakSpace(s.cps[visibleEnd - 1])) --visibleEnd;
      VisualPieces(para, lineStart, visibleEnd, pieces);

      TextLine line;
      line.baseline = baseline;
      line.rightToLeft = para.rtl;
      line.byteBegin = lineStart < s.bytes.size() ? s.bytes[lineStart] : s.textBytes;
      line.byteEnd = lineEnd < s.bytes.size() ? s.bytes[lineEnd] : s.textBytes;
      PlaceGlyphs(s, pieces, size, baseline, out, line);
      if (limitWidth && std::max(line.width, line.inkRight - line.inkLeft) > maxWidth) out.fits = false;
      out.lines.push_back(line);
      baseline += lineHeight;
      lineStart = lineEnd;
    } while (lineStart < para.end);
  }
  AlignInBox(s, style, box, lineHeight, out);
  return out;
}

}  // namespace eng

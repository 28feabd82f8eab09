// Text shaping and layout against the real system fonts: joining, bidi order, Indic clusters,
// fallback coverage, line breaking and auto-size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/ui/font_library.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/line_breaks.h"
#include "engine/ui/text_shaper.h"
#include "engine/ui/utf8.h"

namespace eng {
namespace {

class UiText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_fonts = new FontLibrary();
    s_fonts->LoadChain(std::string(QP_CONTENT_DIR) + "/fonts.json");
  }
  static void TearDownTestSuite() {
    delete s_fonts;
    s_fonts = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(s_fonts->Empty()) << "no fonts found: install fonts-noto-core"; }

  TextLayout Shape(const std::string& text, float width = 0, TextStyle style = {}) {
    return m_shaper.Layout(text, style, Vec2(width, 0));
  }
  static std::vector<uint32_t> Offsets(const TextLayout& l) {
    std::vector<uint32_t> out;
    for (const auto& g : l.glyphs) out.push_back(g.byteOffset);
    return out;
  }

  static inline FontLibrary* s_fonts = nullptr;
  TextShaper m_shaper{*s_fonts};
};

TEST_F(UiText, ArabicLettersJoinAndRunRightToLeft) {
  const std::string word = "مرحبا";
  const TextLayout joined = Shape(word);
  const auto cps = DecodeUtf8(word);
  ASSERT_EQ(joined.glyphs.size(), cps.size());
  ASSERT_EQ(joined.missingGlyphs, 0);
  EXPECT_TRUE(joined.lines[0].rightToLeft);

  // Visual order is right to left: the leftmost glyph is the last letter.
  std::vector<uint32_t> offsets = Offsets(joined);
  EXPECT_TRUE(std::is_sorted(offsets.rbegin(), offsets.rend())) << "glyphs are not in right-to-left order";
  for (size_t i = 1; i < joined.glyphs.size(); ++i) EXPECT_GT(joined.glyphs[i].x, joined.glyphs[i - 1].x);

  // Each letter shaped alone gives its isolated form; inside the word, the joining letters
  // take initial/medial/final forms, so their glyph ids differ.
  int differing = 0;
  for (const auto& g : joined.glyphs) {
    std::string letter;
    const char32_t cp = DecodeUtf8(word.substr(g.byteOffset))[0];
    AppendUtf8(cp, letter);
    const TextLayout isolated = Shape(letter);
    ASSERT_EQ(isolated.glyphs.size(), 1u);
    if (isolated.glyphs[0].glyph != g.glyph) ++differing;
  }
  // م (initial), ر (final), ح (initial), ب (medial), ا (final): all five change form.
  EXPECT_EQ(differing, 5);
}

TEST_F(UiText, BidiOrderOfHebrewAndMixedText) {
  const TextLayout hebrew = Shape("שלום");
  ASSERT_EQ(hebrew.glyphs.size(), 4u);
  EXPECT_TRUE(hebrew.lines[0].rightToLeft);
  EXPECT_EQ(Offsets(hebrew), (std::vector<uint32_t>{6, 4, 2, 0}));

  // A left-to-right paragraph keeps the Latin words in place and turns the Hebrew word around.
  const TextLayout mixed = Shape("ab שלום cd");
  EXPECT_FALSE(mixed.lines[0].rightToLeft);
  EXPECT_EQ(Offsets(mixed), (std::vector<uint32_t>{0, 1, 2, 9, 7, 5, 3, 11, 12, 13}));

  // A right-to-left paragraph (from its first letter) puts the Latin words to the left.
  EXPECT_EQ(Offsets(Shape("שלום ab cd")), (std::vector<uint32_t>{9, 10, 11, 12, 13, 8, 6, 4, 2, 0}));

  // Forced right-to-left: the trailing "!" goes to the left end of Latin text.
  TextStyle rtl;
  rtl.direction = TextDirection::RightToLeft;
  EXPECT_EQ(Offsets(Shape("ab!")), (std::vector<uint32_t>{0, 1, 2}));
  const TextLayout forced = Shape("ab!", 0, rtl);
  EXPECT_TRUE(forced.lines[0].rightToLeft);
  EXPECT_EQ(Offsets(forced), (std::vector<uint32_t>{2, 0, 1}));
}

TEST_F(UiText, DevanagariFormsClustersAndReorders) {
  const std::string word = "हिन्दी";  // ह ि न ् द ी
  const TextLayout l = Shape(word);
  ASSERT_EQ(l.missingGlyphs, 0);
  EXPECT_LT(l.glyphs.size(), DecodeUtf8(word).size()) << "न्द should form a conjunct";
  // The vowel sign ि is written first but belongs to the cluster of ह that it precedes.
  const TextLayout sign = Shape("ि");
  ASSERT_FALSE(sign.glyphs.empty());
  ASSERT_FALSE(l.glyphs.empty());
  EXPECT_EQ(l.glyphs[0].byteOffset, 0u);
  EXPECT_EQ(l.glyphs[0].face->EntryName(), "Devanagari");
  EXPECT_NE(l.glyphs[0].glyph, Shape("ह").glyphs[0].glyph) << "the i sign was not moved in front of its consonant";
}

TEST_F(UiText, EveryScriptOfTheGameHasGlyphs) {
  struct Case {
    const char* text;
    const char* entry;
  };
  const Case cases[] = {
      {"Play again", "Latin"},   {"Играть снова", "Latin"},  {"Παίξε ξανά", "Latin"}, {"العب مرة أخرى", "Arabic"},
      {"שחק שוב", "Hebrew"},     {"फिर से खेलें", "Devanagari"}, {"เล่นอีกครั้ง", "Thai"},    {"再玩一次", "CJK"},
      {"もう一度プレイ", "CJK"}, {"다시 플레이", "Korean"},  {"再玩一次 OK", "CJK"},
  };
  for (const Case& c : cases) {
    const TextLayout l = Shape(c.text);
    EXPECT_EQ(l.missingGlyphs, 0) << c.text;
    for (const auto& g : l.glyphs) EXPECT_NE(g.glyph, 0u) << c.text << " at byte " << g.byteOffset;
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_EQ(l.glyphs[0].face->EntryName(), c.entry) << c.text;
  }
}

// Every text the game ships, in regular and bold, finds a glyph for each character in the font
// chain: the translations (also those no screen walk reaches, like messages and goal lines) and
// the consent texts.
TEST_F(UiText, EveryShippedTextHasAGlyphForEachCharacter) {
  std::vector<std::pair<std::string, std::string>> texts;  // where, text
  auto collect = [&](const nlohmann::json& v, const std::string& where, auto& self) -> void {
    if (v.is_string()) texts.emplace_back(where, v.get<std::string>());
    if (v.is_array())
      for (const auto& e : v) self(e, where, self);
    if (v.is_object())
      for (auto it = v.begin(); it != v.end(); ++it) self(it.value(), where + "/" + it.key(), self);
  };
  const std::string content = QP_CONTENT_DIR;
  std::vector<std::string> files{content + "/consent/UserConsentLocalization.json"};
  for (const auto& f : std::filesystem::directory_iterator(content + "/localization"))
    files.push_back(f.path().string());
  for (const std::string& file : files) {
    std::ifstream in(file);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << file;
    collect(file.ends_with("UserConsentLocalization.json") ? doc : doc["texts"], file, collect);
  }
  ASSERT_GT(texts.size(), 41u * 30);
  for (bool bold : {false, true}) {
    TextStyle style;
    style.bold = bold;
    for (const auto& [where, text] : texts) EXPECT_EQ(Shape(text, 0, style).missingGlyphs, 0) << where << ": " << text;
  }
}

TEST_F(UiText, LinesBreakAtSpacesAndBetweenCjkCharacters) {
  TextStyle style;
  style.size = 40;
  style.align = TextAlign::Left;
  const float oneLine = Shape("one two three four", 0, style).width;
  const TextLayout wrapped = Shape("one two three four", oneLine * 0.6f, style);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  // "one two " then "three four": the space that ends a line is not drawn.
  EXPECT_EQ(wrapped.lines[0].glyphCount, 7u);
  EXPECT_EQ(wrapped.glyphs[wrapped.lines[1].firstGlyph].byteOffset, 8u);
  for (const auto& line : wrapped.lines) EXPECT_LE(line.width, oneLine * 0.6f);
  EXPECT_GT(wrapped.lines[1].baseline, wrapped.lines[0].baseline);

  // No spaces: CJK breaks between any two characters, but never before "。".
  const std::string cjk = "一二三四五六七八。";
  const float cjkWidth = Shape(cjk, 0, style).width;
  const TextLayout cjkLines = Shape(cjk, cjkWidth * 0.5f, style);
  ASSERT_GE(cjkLines.lines.size(), 2u);
  for (const auto& line : cjkLines.lines) EXPECT_LE(line.width, cjkWidth * 0.5f + 0.01f);
  const auto& last = cjkLines.lines.back();
  EXPECT_GE(last.glyphCount, 2u) << "the full stop was left alone on its line";

  // A word wider than the box is cut at a cluster edge rather than overflowing, and the layout
  // says so: that is no break of the language, so a fitting label must shrink instead.
  const TextLayout cut = Shape("abcdefghijklmnop", Shape("abcd", 0, style).width, style);
  EXPECT_GE(cut.lines.size(), 4u);
  EXPECT_TRUE(cut.cutInsideWord);
  EXPECT_FALSE(cut.fits);

  // Explicit line breaks, centred lines.
  style.align = TextAlign::Center;
  const TextLayout two = m_shaper.Layout("a\nlonger line", style, Vec2(1000, 0));
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_NEAR(two.lines[0].x + two.lines[0].width / 2, 500, 0.5f);
  EXPECT_NEAR(two.lines[1].x + two.lines[1].width / 2, 500, 0.5f);
}

TEST_F(UiText, AutoSizeTakesTheLargestSizeThatFits) {
  TextStyle style;
  const Vec2 box(400, 120);
  const std::string text = "PLAY MORE TO UNLOCK ALL";
  const TextLayout fit = m_shaper.LayoutFit(text, style, box, 10, 200);
  EXPECT_TRUE(fit.fits);
  EXPECT_GT(fit.size, 10);
  EXPECT_LT(fit.size, 200);
  style.size = fit.size + 1;
  EXPECT_FALSE(m_shaper.Layout(text, style, box).fits) << "size " << fit.size + 1 << " fits too";

  // Nothing fits: the minimum size is used and reported as not fitting.
  const TextLayout tooSmall = m_shaper.LayoutFit(text, style, Vec2(400, 5), 12, 40);
  EXPECT_EQ(tooSmall.size, 12);
  EXPECT_FALSE(tooSmall.fits);
  // Everything fits: the maximum.
  EXPECT_EQ(m_shaper.LayoutFit("ok", style, Vec2(2000, 2000), 12, 40).size, 40);
}

// The break opportunities of the languages we ship, where our own rules would go wrong: "|"
// marks every place a line may end inside the text.
TEST(LineBreaks, EachLanguageBreaksWhereItAllows) {
  struct Case {
    const char* name;
    std::string marked;
  };
  const Case cases[] = {
      {"spaces", "one |two |three"},
      {"a hyphen inside a word", "e-|mail |me"},
      {"German compound stays whole", "Nutzungsbedingungen |lesen"},
      {"Korean breaks at its spaces only", "개인정보 |처리방침"},
      {"Japanese between kana, never before ー or a small kana", "プ|ラ|イ|バ|シー|ポ|リ|シー"},
      {"Chinese between ideographs, never before a full stop", "隐|私|政|策。"},
      {"Thai only at the marked word edges", "นโยบาย\u200B|ความเป็นส่วนตัว"},
      {"Arabic at spaces", "سياسة |الخصوصية"},
      {"an explicit new line", "a\n|b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> cps;
    std::vector<bool> expected;
    for (char32_t cp : DecodeUtf8(c.marked)) {
      if (cp == U'|') {
        expected.back() = true;
        continue;
      }
      cps.push_back(cp);
      expected.push_back(false);
    }
    // expected[i]: a break after i; FindLineBreaks tells breaks before i.
    const std::vector<LineBreak> breaks = FindLineBreaks(cps.data(), cps.size());
    ASSERT_EQ(breaks.size(), cps.size());
    EXPECT_EQ(breaks[0], LineBreak::None);
    for (size_t i = 1; i < cps.size(); ++i)
      EXPECT_EQ(breaks[i] != LineBreak::None, expected[i - 1]) << "before code point " << i;
  }
}

TEST_F(UiText, ALabelShrinksToOneLineThenWrapsThenEndsWithAnEllipsis) {
  TextStyle style;
  style.wrap = false;
  const std::string word = "NUTZUNGSBEDINGUNGEN";
  style.size = 60;
  const float wide = Shape(word, 0, style).width;

  // Shrinks: the long word stays whole on one line at a smaller size.
  const TextLayout shrunk = m_shaper.LayoutLabel(word, style, Vec2(wide * 0.7f, 100), 28, 60);
  EXPECT_TRUE(shrunk.fits);
  EXPECT_EQ(shrunk.lines.size(), 1u);
  EXPECT_LT(shrunk.size, 60);
  EXPECT_GE(shrunk.size, 28);

  // Two words too wide for one line even at the floor: two lines, broken at the space.
  const std::string two = word + " " + word;
  const TextLayout wrapped = m_shaper.LayoutLabel(two, style, Vec2(wide * 0.7f, 200), 28, 60);
  EXPECT_TRUE(wrapped.fits);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_FALSE(wrapped.cutInsideWord);
  EXPECT_TRUE(wrapped.elided.empty());

  // Not even one word fits at the floor: the longest start of it with an ellipsis, at the floor.
  const TextLayout cut = m_shaper.LayoutLabel(two, style, Vec2(wide * 0.25f, 40), 28, 60);
  EXPECT_FALSE(cut.fits);
  EXPECT_EQ(cut.size, 28);
  ASSERT_FALSE(cut.elided.empty());
  EXPECT_EQ(cut.elided.substr(cut.elided.size() - 3), "\u2026");
  EXPECT_EQ(word.compare(0, cut.elided.size() - 3, cut.elided, 0, cut.elided.size() - 3), 0) << cut.elided;
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_LE(cut.lines[0].width, wide * 0.25f + 0.01f);
  // And one cluster more would not have fitted.
  TextStyle floor = style;
  floor.size = 28;
  floor.wrap = true;
  const std::string longer = word.substr(0, cut.elided.size() - 2) + "\u2026";
  EXPECT_FALSE(m_shaper.Layout(longer, floor, Vec2(wide * 0.25f, 40)).fits) << longer;
}

TEST_F(UiText, AtlasKeepsOneBitmapPerFaceGlyphAndSize) {
  GlyphAtlas atlas(256);
  const TextLayout l = Shape("Aa");
  const AtlasGlyph& a = atlas.Get(*l.glyphs[0].face, l.glyphs[0].glyph, 32);
  EXPECT_EQ(a.page, 0);
  EXPECT_GT(a.width, 10);
  EXPECT_GT(a.top, 15);  // a capital stands well above the baseline
  const size_t count = atlas.GlyphCount();
  atlas.Get(*l.glyphs[0].face, l.glyphs[0].glyph, 32);
  EXPECT_EQ(atlas.GlyphCount(), count);
  atlas.Get(*l.glyphs[0].face, l.glyphs[0].glyph, 33);
  EXPECT_EQ(atlas.GlyphCount(), count + 1);

  // The bitmap landed in the page: some texel inside the glyph's box is covered.
  const auto& px = atlas.PageTexture(0)->Pixels();
  int covered = 0;
  for (int y = a.y; y < a.y + a.height; ++y)
    for (int x = a.x; x < a.x + a.width; ++x) covered += px[(static_cast<size_t>(y) * 256 + x) * 4 + 3] > 128;
  EXPECT_GT(covered, a.width * a.height / 5);

  // A full page opens another one.
  for (uint32_t g = 1; g < 400 && atlas.PageCount() < 2; ++g) atlas.Get(*l.glyphs[0].face, g, 60);
  EXPECT_EQ(atlas.PageCount(), 2);

  // A space has no bitmap.
  const TextLayout space = Shape("a b");
  EXPECT_EQ(atlas.Get(*space.glyphs[1].face, space.glyphs[1].glyph, 32).page, -1);
}

TEST_F(UiText, MissingFontsFallBackWithoutFailing) {
  FontLibrary lib;
  lib.LoadChain("/nonexistent/fonts.json");  // built-in chain
  EXPECT_FALSE(lib.Empty());
  EXPECT_EQ(FontLibrary::FindFontFile("../etc/passwd", {"/usr/share/fonts"}), "");
  EXPECT_EQ(FontLibrary::FindFontFile("NoSuchFont.ttf", {"/usr/share/fonts"}), "");
  EXPECT_NE(FontLibrary::FindFontFile("NotoSans-Regular.ttf", {"/usr/share/fonts"}), "");
}

}  // namespace
}  // namespace eng

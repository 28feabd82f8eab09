// A text widget: UTF-8 text shaped and laid out in its rectangle (wrapping, alignment, line
// spacing), optionally auto-sized between a minimum and maximum size, with an optional outline.
// The layout is cached and redone only when the text, style, rectangle or canvas scale change.
// Sizes are in canvas units; glyphs are rasterised at size × canvas scale pixels, so text is
// sharp on every screen.
#pragma once
#include <functional>
#include <string>

#include "engine/ui/text_shaper.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

// The smallest text size a label may shrink to, in canvas units of the 1080 x 1920 reference
// (28 px on such a phone, about 11 dp): below it a phone's text stops being readable.
inline constexpr float kLegibleTextFloor = 28;

class UIText : public UIGraphic {
  ENG_COMPONENT(UIText)
 public:
  UIText() : UIGraphic(false) {}
  explicit UIText(std::string text, float fontSize = 60) : UIGraphic(false), m_text(std::move(text)) {
    m_style.size = fontSize;
  }

  const std::string& Text() const { return m_text; }
  void SetText(std::string text) { m_text = std::move(text); }

  float FontSize() const { return m_style.size; }
  void SetFontSize(float size) { m_style.size = size; }
  bool Bold() const { return m_style.bold; }
  void SetBold(bool bold) { m_style.bold = bold; }
  // A chain entry to try first ("Thai", "Devanagari"), "" for the chain order.
  const std::string& Font() const { return m_style.font; }
  void SetFont(std::string entry) { m_style.font = std::move(entry); }
  void SetAlignment(TextAlign h, TextVAlign v = TextVAlign::Middle) {
    m_style.align = h;
    m_style.vAlign = v;
  }
  TextAlign Alignment() const { return m_style.align; }
  void SetLineSpacing(float s) { m_style.lineSpacing = s; }
  void SetWrap(bool wrap) { m_style.wrap = wrap; }
  void SetDirection(TextDirection d) { m_style.direction = d; }
  // Best fit (TextShaper::LayoutLabel): the largest size in [minSize, maxSize] that fits the
  // rectangle, one line first unless the text wraps; minSize is the legible floor.
  void SetAutoSize(bool on, float minSize = 10, float maxSize = 80) {
    m_autoSize = on;
    m_minSize = minSize;
    m_maxSize = maxSize;
  }
  bool AutoSize() const { return m_autoSize; }
  // An outline of that width in canvas units (0: none).
  void SetOutline(Color color, float width) {
    m_outlineColor = color;
    m_outlineWidth = width;
  }

  // The localization key the text came from ("" when it is shown as written): named when the
  // text does not fit.
  const std::string& SourceKey() const { return m_sourceKey.empty() ? m_text : m_sourceKey; }
  void SetSourceKey(std::string key) { m_sourceKey = std::move(key); }
  // Told once per text and widget when a text is drawn cut with an ellipsis (the game logs it).
  using OverflowReporter = std::function<void(const UIText& text, const std::string& drawn)>;
  static void SetOverflowReporter(OverflowReporter reporter) { s_overflow = std::move(reporter); }

  // Lays the text out for a rectangle of `size` canvas units at `pixelsPerUnit`; cached.
  const TextLayout& LayoutFor(TextShaper& shaper, Vec2 size, float pixelsPerUnit);
  // The last layout (empty before the first draw).
  const TextLayout& LastLayout() const { return m_layout; }

  void Draw(const UIRect& rect, const UIDrawContext& ctx) override;

 private:
  std::string m_text;
  std::string m_sourceKey;
  TextStyle m_style;
  bool m_autoSize = false;
  float m_minSize = 10, m_maxSize = 80;
  Color m_outlineColor = Color::Black();
  float m_outlineWidth = 0;

  // Cache key of m_layout.
  std::string m_laidText;
  TextStyle m_laidStyle;
  Vec2 m_laidBox{-1};
  bool m_laidAuto = false;
  float m_laidMin = 0, m_laidMax = 0;
  bool m_laidOnce = false;
  TextLayout m_layout;
  std::string m_reportedElided;  // the text last reported cut, so a relayout does not repeat it
  static inline OverflowReporter s_overflow;
};

}  // namespace eng

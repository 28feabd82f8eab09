// The UI's engine system: owns the fonts, the shaper and the glyph atlas, lays out and draws
// every active canvas into the overlay each frame (sort order, then tree order), and routes
// pointer presses: a press on a UI widget goes to the topmost one under it (a button or toggle
// acts when released over the same widget) and never reaches the play area; a press on no
// widget, or on one that lets presses through, goes to the play-area handler, and so does its
// release. The app creates one, registers it with the main loop and feeds it pointer events
// from the platform layer. UI components find it through Instance().
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/main_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_draw_list.h"

namespace eng {

class FontLibrary;
class TextShaper;
class GlyphAtlas;
class UIGraphic;
class UISelectable;
class Canvas;

enum class UIPointerPhase { Down, Up };

struct UIPointerEvent {
  UIPointerPhase phase = UIPointerPhase::Down;
  Vec2 position{0};  // pixels, top-left origin
  int pointerId = 0;
};

// What lies under a screen point.
struct UIHit {
  UIGraphic* graphic = nullptr;        // the topmost widget that blocks presses
  UISelectable* selectable = nullptr;  // the button or toggle it belongs to, when that can act
  Canvas* canvas = nullptr;
};

class UISystem : public System {
 public:
  // fontsJson: the font chain (content/fonts.json); "" for the built-in chain.
  explicit UISystem(const std::string& fontsJson = "");
  ~UISystem() override;
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;
  static UISystem* Instance() { return s_instance; }

  FontLibrary& Fonts() { return *m_fonts; }
  TextShaper& Shaper() { return *m_shaper; }
  GlyphAtlas& Atlas() { return *m_atlas; }

  // Screen size in pixels; until set, the overlay's drawable size (or 1080 x 1920) is used.
  void SetScreenSize(Vec2 pixels) { m_screen = pixels; }
  Vec2 ScreenSize() const;
  // Space an overlay drawn over the screens takes at the top and bottom (a banner, in pixels),
  // and how many canvas units of each edge the screens' layout already keeps free for it.
  void SetOverlayEdges(EdgeInsets pixels, float keptClearUnits) {
    m_overlay = pixels;
    m_keptClear = keptClearUnits;
  }
  // Where the device's safe-area insets come from (the platform's DeviceInfo, read at each
  // layout so a rotation or a resize shows at once); none until set.
  void SetSafeAreaSource(std::function<EdgeInsets()> source) { m_safeAreaSource = std::move(source); }
  // What every canvas is laid out on: the screen, the safe-area insets and the overlay's edges.
  ScreenFrame Frame() const;

  void PointerDown(float x, float y, int pointerId = 0);
  void PointerUp(float x, float y, int pointerId = 0);
  bool PointerOverUI(float x, float y);
  UIHit HitTest(Vec2 screen);
  // The first of these points where a press would reach the play area (no widget that blocks
  // presses over it), or -1. Lays out once for all of them.
  int FirstOpenPoint(const std::vector<Vec2>& points);
  void SetPlayAreaHandler(std::function<void(const UIPointerEvent&)> handler) { m_playArea = std::move(handler); }

  // Lays out every active canvas for the current screen size.
  void UpdateLayout();
  // Lays out and draws every active canvas into out (CPU only).
  void BuildDrawList(UIDrawList& out);
  const UIDrawList& LastDrawList() const { return m_drawList; }

  void Render() override;

 private:
  UIHit HitTestLaidOut(Vec2 screen);

  struct Press {
    Ref<Component> target;  // the selectable pressed, if any
    bool overUI = false;
  };

  std::unique_ptr<FontLibrary> m_fonts;
  std::unique_ptr<TextShaper> m_shaper;
  std::unique_ptr<GlyphAtlas> m_atlas;
  Vec2 m_screen{0};
  std::function<EdgeInsets()> m_safeAreaSource;
  EdgeInsets m_overlay;
  float m_keptClear = 0;
  std::function<void(const UIPointerEvent&)> m_playArea;
  std::unordered_map<int, Press> m_presses;
  UIDrawList m_drawList;
  UISystem* m_previous = nullptr;
  static inline UISystem* s_instance = nullptr;
};

}  // namespace eng

// The root of a UI tree: the objects below it with RectTransforms are laid out in canvas units
// on a reference resolution (1080 x 1920 portrait) scaled to the screen, and drawn over the game
// camera's view. Scale modes: ShrinkToFit (scale = min(w/1080, h/1920): the whole reference
// rectangle is always visible, the canvas grows along the longer side; the default), Expand
// (max), or MatchWidthOrHeight (a log-space blend between matching the width, 0, and the
// height, 1). The scale is taken from the content frame: the screen without the device's
// safe-area insets and without the part of an edge overlay (a banner) that the layout does not
// keep clear by itself, so the whole reference rectangle fits between a notch and a home
// indicator while shades and backgrounds still reach every edge (RectTransform's AnchorFrame).
// UISystem calls UpdateLayout every frame and on every pointer event; it records the widgets in
// drawing order, which the drawing and the hit testing then walk.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_rect.h"

namespace eng {

class Object;
class UIGraphic;
class UISelectable;

enum class CanvasScaleMode { ShrinkToFit, Expand, MatchWidthOrHeight };

// The screen a canvas is laid out on: its size and the space kept at its edges, in pixels.
struct ScreenFrame {
  Vec2 pixels{1080, 1920};
  EdgeInsets safeArea;  // the device's insets
  EdgeInsets overlay;   // an overlay inside the safe area (a banner), at the top and bottom
  float keptClear = 0;  // canvas units at the top and bottom the layout keeps free for an overlay
};

// One widget as laid out in the last UpdateLayout.
struct UIElement {
  UIGraphic* graphic = nullptr;
  UISelectable* selectable = nullptr;  // the nearest enabled button or toggle at or above it
  UIRect rect;                         // the widget's rectangle in its own space
  Affine2 toCanvas{1.0f};
  float alpha = 1;             // product of the CanvasGroups above
  bool interactable = true;    // every CanvasGroup above is interactable
  bool blocksRaycasts = true;  // every CanvasGroup above blocks
};

class Canvas : public Component {
  ENG_COMPONENT(Canvas)
 public:
  Canvas();
  Canvas(const Canvas& other);
  ~Canvas() override;

  Vec2 ReferenceResolution() const { return m_reference; }
  void SetReferenceResolution(Vec2 r) { m_reference = r; }
  CanvasScaleMode ScaleMode() const { return m_scaleMode; }
  void SetScaleMode(CanvasScaleMode mode, float match = 0.5f) {
    m_scaleMode = mode;
    m_match = match;
  }
  // Drawn in ascending order; hit first in descending order.
  int SortOrder() const { return m_sortOrder; }
  void SetSortOrder(int order) { m_sortOrder = order; }

  // Lays the tree out for a screen of that many pixels (with no insets), or for a screen frame.
  void UpdateLayout(Vec2 screenPixels);
  void UpdateLayout(const ScreenFrame& frame);
  float Scale() const { return m_scale; }  // screen pixels per canvas unit
  Vec2 Size() const { return m_size; }     // canvas units
  Vec2 ScreenSize() const { return m_screen; }
  // The frames of the last layout in canvas units (origin bottom-left, y up): the screen without
  // the device's insets, and that without the overlay's extra space. Wide: the content frame
  // holds two reference widths side by side.
  const UIRect& SafeRect() const { return m_safeRect; }
  const UIRect& ContentRect() const { return m_contentRect; }
  bool IsWide() const { return m_wide; }
  UIRect FrameRect(AnchorFrame frame) const;
  Vec2 CanvasToScreen(Vec2 p) const { return {p.x * m_scale, m_screen.y - p.y * m_scale}; }
  Vec2 ScreenToCanvas(Vec2 s) const { return {s.x / m_scale, (m_screen.y - s.y) / m_scale}; }
  const std::vector<UIElement>& Elements() const { return m_elements; }

  static float ScaleFor(Vec2 screen, Vec2 reference, CanvasScaleMode mode, float match);
  // Active top-level canvases, by sort order then creation.
  static std::vector<Canvas*> ActiveCanvases();

 private:
  struct Inherited {
    float alpha;
    bool interactable, blocks;
    UISelectable* selectable;
  };
  void Walk(Object* obj, const UIRect& parentRect, const Affine2& parentToCanvas, Inherited in, bool root);

  Vec2 m_reference{1080, 1920};
  CanvasScaleMode m_scaleMode = CanvasScaleMode::ShrinkToFit;
  float m_match = 0.5f;
  int m_sortOrder = 0;
  float m_scale = 1;
  Vec2 m_size{1080, 1920};
  Vec2 m_screen{1080, 1920};
  UIRect m_safeRect{{0, 0}, {1080, 1920}};
  UIRect m_contentRect{{0, 0}, {1080, 1920}};
  bool m_wide = false;
  std::vector<UIElement> m_elements;
  uint64_t m_serial;
};

// Opacity and interactivity for a subtree: alpha multiplies down the tree (a group at 0 draws
// nothing and takes no presses), interactable false keeps its buttons from acting (they still
// cover the play area), blocksRaycasts false lets presses through to what lies below.
class CanvasGroup : public Component {
  ENG_COMPONENT(CanvasGroup)
 public:
  float Alpha() const { return m_alpha; }
  void SetAlpha(float a) { m_alpha = Clamp01(a); }
  bool Interactable() const { return m_interactable; }
  void SetInteractable(bool on) { m_interactable = on; }
  bool BlocksRaycasts() const { return m_blocksRaycasts; }
  void SetBlocksRaycasts(bool on) { m_blocksRaycasts = on; }

 private:
  float m_alpha = 1;
  bool m_interactable = true;
  bool m_blocksRaycasts = true;
};

}  // namespace eng

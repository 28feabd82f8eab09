// Where a UI element sits inside its parent: anchors (fractions of the parent rectangle), a
// pivot (fraction of its own), an anchored position (the pivot's offset from the anchor point,
// kept in the object's Transform local position so moves and effects act on it) and a size
// delta (size beyond the anchors' span). The object's local rotation and scale apply about the
// pivot. Canvas::UpdateLayout writes the computed rectangle; the getters read the last layout.
#pragma once
#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace eng {

class Canvas;

// What a rectangle's anchors are fractions of. Parent: its parent's rectangle (the usual).
// Screen: the whole screen, for a shade or a backdrop that must reach every edge. SafeArea: the
// screen without the device's insets (a notch, rounded corners, the home indicator). Content:
// the safe area without the space an overlay takes beyond what the layout keeps clear for it (a
// banner); the screens' buttons and texts live in it. ContentLeftWhenWide / ContentRightWhenWide:
// the content frame, or its left or right half when it is wide enough for two columns of the
// reference width side by side (a phone held sideways: a screen beside the ad it shows). The
// frames other than Parent are meant for nodes whose parents cover the screen.
enum class AnchorFrame { Parent, Screen, SafeArea, Content, ContentLeftWhenWide, ContentRightWhenWide };

class RectTransform : public Component {
  ENG_COMPONENT(RectTransform)
 public:
  Vec2 AnchorMin() const { return m_anchorMin; }
  Vec2 AnchorMax() const { return m_anchorMax; }
  Vec2 Pivot() const { return m_pivot; }
  Vec2 SizeDelta() const { return m_sizeDelta; }
  void SetAnchorMin(Vec2 a) { m_anchorMin = a; }
  void SetAnchorMax(Vec2 a) { m_anchorMax = a; }
  void SetAnchors(Vec2 min, Vec2 max) {
    m_anchorMin = min;
    m_anchorMax = max;
  }
  void SetPivot(Vec2 p) { m_pivot = p; }
  void SetSizeDelta(Vec2 s) { m_sizeDelta = s; }
  // With anchors together, the size delta is the size.
  void SetSize(Vec2 size) { m_sizeDelta = size; }
  AnchorFrame Frame() const { return m_frame; }
  void SetFrame(AnchorFrame frame) { m_frame = frame; }
  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);

  // Edges relative to the anchor rectangle: offsetMin the lower-left corner, offsetMax the
  // upper-right one (both in canvas units).
  Vec2 OffsetMin() const { return AnchoredPosition() - m_sizeDelta * m_pivot; }
  Vec2 OffsetMax() const { return AnchoredPosition() + m_sizeDelta * (Vec2(1) - m_pivot); }
  void SetOffsets(Vec2 offsetMin, Vec2 offsetMax);
  // Fills the parent, inset by the margins (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // Results of the last layout.
  const UIRect& LocalRect() const { return m_localRect; }  // around the pivot, own units
  const Affine2& LocalToCanvas() const { return m_toCanvas; }
  Canvas* GetCanvas() const { return m_canvas; }
  UIRect CanvasRect() const;  // bounding box in canvas units, origin bottom-left, y up
  UIRect ScreenRect() const;  // bounding box in pixels, origin top-left, y down
  Vec2 CanvasPosition() const { return Apply(m_toCanvas, Vec2(0)); }  // the pivot
  // Moves the pivot to a canvas point (changes the anchored position).
  void SetCanvasPosition(Vec2 canvasPoint);
  bool ContainsScreenPoint(Vec2 screen) const;

 private:
  friend class Canvas;
  Vec2 m_anchorMin{0.5f}, m_anchorMax{0.5f}, m_pivot{0.5f}, m_sizeDelta{100, 100};
  AnchorFrame m_frame = AnchorFrame::Parent;
  UIRect m_localRect;
  Affine2 m_toCanvas{1.0f};
  Affine2 m_parentToCanvas{1.0f};
  Vec2 m_anchorPoint{0};  // in the parent's space
  Canvas* m_canvas = nullptr;
};

}  // namespace eng

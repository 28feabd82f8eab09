// The words screens are built of: rectangles placed by anchors, rounded panels, discs and rings,
// labels with the game's outline, a full-screen shade and a screen's root, all on the engine UI.
// The screen assembly (with its pill buttons and translated labels, app/assembly/ui_widgets.h)
// and the house ad cards build from them.
#pragma once
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "widgets/palette.h"

namespace qp::widgets {

// Anchor points most layouts place by.
inline constexpr eng::Vec2 kTop{0.5f, 1};
inline constexpr eng::Vec2 kBottom{0.5f, 0};
inline constexpr eng::Vec2 kTopLeft{0, 1};
inline constexpr eng::Vec2 kLeft{0, 0.5f};

// Where a rectangle sits: anchors, pivot, anchored position and size.
struct Place {
  eng::Vec2 anchorMin{0.5f};
  eng::Vec2 anchorMax{0.5f};
  eng::Vec2 pos{0};
  eng::Vec2 size{100, 100};
  eng::Vec2 pivot{0.5f};

  // A rectangle of `size` at `pos` from an anchor point.
  static Place At(eng::Vec2 anchor, eng::Vec2 pos, eng::Vec2 size, eng::Vec2 pivot = eng::Vec2(0.5f)) {
    return {anchor, anchor, pos, size, pivot};
  }
  static Place Center(eng::Vec2 pos, eng::Vec2 size) { return At({0.5f, 0.5f}, pos, size); }
  // The whole parent, inset by the margins (the same on every side, or x left and right and y
  // top and bottom).
  static Place Fill(float inset = 0) { return {{0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset}}; }
  static Place Fill(eng::Vec2 inset) { return {{0, 0}, {1, 1}, {0, 0}, -2.0f * inset}; }
};

eng::Object* Node(eng::Object* parent, const std::string& name, const Place& place);
eng::RectTransform* RectOf(eng::Object* obj);

// An untextured image; radius rounds its corners, a negative radius makes a pill (half the height).
eng::UIImage* Panel(eng::Object* parent, const std::string& name, const Place& place, eng::Color color,
                    float radius = 0);
// A panel that is only drawn: presses go through it to whatever lies under it.
eng::UIImage* Decor(eng::Object* parent, const std::string& name, const Place& place, eng::Color color,
                    float radius = 0);
// A disc (or a ring of that thickness, 0..1 of the radius).
eng::UIImage* Disc(eng::Object* parent, const std::string& name, const Place& place, eng::Color color);
eng::UIImage* Ring(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float thickness);

// How a Label sets up its text (the size, colour and outline it starts from, whether it shrinks
// or wraps); Label sets the UIText's shaping style (eng::TextStyle) from it.
struct LabelStyle {
  float size = 60;
  eng::Color color = eng::Color::White();
  bool bold = true;
  float outline = 0;  // outline width in canvas units, in palette::kOutline
  eng::TextAlign align = eng::TextAlign::Center;
  bool autoSize = true;  // shrink long translations to the box, down to eng::kLegibleTextFloor
  bool wrap = false;     // one line if it fits at the floor size, else lines broken where the language allows
  std::string font;
};
eng::UIText* Label(eng::Object* parent, const std::string& name, const Place& place, const std::string& text,
                   const LabelStyle& style);

// The screens' shared text styles: outlined titles and plain body text.
LabelStyle Title(float size, eng::Color color = eng::Color::White());
LabelStyle Body(float size, eng::Color color = palette::kInk);

// A shade over the whole screen, past the safe area's edges, that keeps presses from reaching
// the play area under a screen.
void Shade(eng::Object* parent, eng::Color color = palette::kDim);

// A screen's root: the canvas's content frame (inside the safe area, clear of a banner; by
// default), hidden until its controller shows it. Its shade and backdrops reach past it to the
// screen's edges (AnchorFrame::Screen).
template <class W>
W* ScreenRoot(eng::Object* layer, const char* name, eng::AnchorFrame frame = eng::AnchorFrame::Content) {
  eng::Object* root = Node(layer, name, Place::Fill());
  RectOf(root)->SetFrame(frame);
  W* wnd = root->AddComponent<W>();
  root->SetActive(false);
  return wnd;
}

}  // namespace qp::widgets

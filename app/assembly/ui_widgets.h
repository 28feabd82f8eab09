// The building blocks the screen layouts are made of: rectangles placed by anchors, rounded
// panels, labels with the game's outline, and chunky pill buttons with a darker base under the
// face (the "pressable" look of the game). The palette of the screens is here too, so every
// screen draws from the same colours. Used by the screen assembly only.
#pragma once
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"

namespace qp::widgets {

namespace palette {
inline constexpr eng::Color kInk{0.13f, 0.14f, 0.24f, 1};
inline constexpr eng::Color kOutline{0.10f, 0.10f, 0.20f, 0.9f};
inline constexpr eng::Color kGreen{0.26f, 0.80f, 0.37f, 1};
inline constexpr eng::Color kGreenBase{0.15f, 0.56f, 0.25f, 1};
inline constexpr eng::Color kOrange{1.00f, 0.66f, 0.13f, 1};
inline constexpr eng::Color kOrangeBase{0.86f, 0.42f, 0.05f, 1};
inline constexpr eng::Color kBlue{0.22f, 0.60f, 1.00f, 1};
inline constexpr eng::Color kBlueBase{0.12f, 0.38f, 0.80f, 1};
inline constexpr eng::Color kPink{1.00f, 0.30f, 0.50f, 1};
inline constexpr eng::Color kPinkBase{0.78f, 0.14f, 0.34f, 1};
inline constexpr eng::Color kGold{1.00f, 0.82f, 0.20f, 1};
inline constexpr eng::Color kGoldDeep{0.93f, 0.60f, 0.08f, 1};
inline constexpr eng::Color kCard{0.98f, 0.98f, 1.0f, 1};
inline constexpr eng::Color kCardLine{0.90f, 0.92f, 0.97f, 1};
inline constexpr eng::Color kMuted{0.62f, 0.65f, 0.74f, 1};
inline constexpr eng::Color kDim{0.04f, 0.05f, 0.12f, 0.62f};
}  // namespace palette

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
  // The whole parent, inset by the margins.
  static Place Fill(float inset = 0) { return {{0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset}}; }
};

eng::Object* Node(eng::Object* parent, const std::string& name, const Place& place);
eng::RectTransform* RectOf(eng::Object* obj);

// An untextured image; radius rounds its corners, a negative radius makes a pill (half the height).
eng::UIImage* Panel(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float radius = 0);
// A disc (or a ring of that thickness, 0..1 of the radius).
eng::UIImage* Disc(eng::Object* parent, const std::string& name, const Place& place, eng::Color color);
eng::UIImage* Ring(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float thickness);

struct TextStyle {
  float size = 60;
  eng::Color color = eng::Color::White();
  bool bold = true;
  float outline = 0;  // outline width in canvas units, in palette::kOutline
  eng::TextAlign align = eng::TextAlign::Center;
  bool autoSize = true;  // shrink long translations to the box, down to eng::kLegibleTextFloor
  bool wrap = false;     // one line if it fits at the floor size, else lines broken where the language allows
  std::string font;
};
eng::UIText* Label(eng::Object* parent, const std::string& name, const Place& place, const std::string& text, const TextStyle& style);

// A pill button: a darker base under a raised face, the handler name the harness finds it by,
// and a localized label centred on the face. Returns the button (on the outer object).
struct ButtonStyle {
  eng::Color face = palette::kGreen;
  eng::Color base = palette::kGreenBase;
  float radius = -1;  // pill
  float depth = 12;   // how far the base shows under the face
  TextStyle text;
  std::string icon;   // a symbol drawn at the left end of the face ("\u25B6" for a video)
};
eng::UIButton* PillButton(eng::Object* parent, const std::string& name, const Place& place, const std::string& handler,
                          const std::string& handlerArg, std::function<void()> onClick, const std::string& text,
                          const ButtonStyle& style);
// The face object of a pill button (its label and icons go under it).
eng::Object* FaceOf(eng::UIButton* button);

// The screens' shared styles: outlined titles, plain body text, pill buttons with an outlined
// label, and the play symbol of a button paid by a rewarded video.
TextStyle Title(float size, eng::Color color = eng::Color::White());
TextStyle Body(float size, eng::Color color = palette::kInk);
ButtonStyle Pill(eng::Color face, eng::Color base, float textSize = 72);
ButtonStyle Video(ButtonStyle s);

// A full-screen shade that keeps presses from reaching the play area under a screen.
void Shade(eng::Object* parent, eng::Color color = palette::kDim);

// A screen's root: the whole canvas, hidden until its controller shows it.
template <class W>
W* ScreenRoot(eng::Object* layer, const char* name) {
  eng::Object* root = Node(layer, name, Place::Fill());
  W* wnd = root->AddComponent<W>();
  root->SetActive(false);
  return wnd;
}

// Gives a label the translations of its text (a key of the localization lists) for the device
// language; applied when the label is first shown. Returns the label.
eng::UIText* Localized(eng::UIText* label);

// A text-only button with a localized label (for quiet choices like "NO THANKS").
eng::UIButton* TextButton(eng::Object* parent, const std::string& name, const Place& place, const std::string& handler,
                          const std::string& handlerArg, std::function<void()> onClick, const std::string& text,
                          const TextStyle& style);

}  // namespace qp::widgets

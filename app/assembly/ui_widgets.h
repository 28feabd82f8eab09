// The screens' buttons: chunky pill buttons with a darker base under the face (the "pressable"
// look of the game) and quiet text-only buttons, their labels translated for the device
// language, on the shared widgets (widgets/widgets.h). Used by the screen assembly only.
#pragma once
#include <string>

#include "engine/ui/ui_selectable.h"
#include "widgets/handler.h"
#include "widgets/widgets.h"

namespace qp::widgets {

// A pill button: a darker base under a raised face, bound to its handler (QP_HANDLER), and a
// localized label centred on the face. Returns the button (on the outer object).
struct ButtonStyle {
  eng::Color face = palette::kGreen;
  eng::Color base = palette::kGreenBase;
  float radius = -1;  // pill
  float depth = 12;   // how far the base shows under the face
  LabelStyle text;
  std::string icon;  // a symbol drawn at the left end of the face ("\u25B6" for a video)
};
eng::UIButton* PillButton(eng::Object* parent, const std::string& name, const Place& place, Handler on,
                          const std::string& text, const ButtonStyle& style);
// The face object of a pill button (its label and icons go under it).
eng::Object* FaceOf(eng::UIButton* button);

// The screens' pill buttons with an outlined label, and the play symbol of a button paid by a
// rewarded video.
ButtonStyle Pill(eng::Color face, eng::Color base, float textSize = 72);
ButtonStyle Video(ButtonStyle s);

// Gives a label the translations of its text (a key of the localization lists) for the device
// language; applied when the label is first shown. Returns the label.
eng::UIText* Localized(eng::UIText* label);

// A text-only button with a localized label (for quiet choices like "NO THANKS").
eng::UIButton* TextButton(eng::Object* parent, const std::string& name, const Place& place, Handler on,
                          const std::string& text, const LabelStyle& style);

}  // namespace qp::widgets

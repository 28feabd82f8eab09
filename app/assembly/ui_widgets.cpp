#include "app/assembly/ui_widgets.h"

#include "screens/simple_loc_proc.h"
#include "screens/simple_localization.h"

namespace qp::widgets {

eng::UIButton* PillButton(eng::Object* parent, const std::string& name, const Place& place, Handler on,
                          const std::string& text, const ButtonStyle& style) {
  eng::Object* root = Node(parent, name, place);
  const float radius = style.radius < 0 ? (place.size.y - style.depth) * 0.5f : style.radius;
  // The base fills the button; the face sits on it, raised by the depth.
  auto* base = Panel(root, "Base", Place::Fill(), style.base, radius);
  auto* face = Panel(root, "Face", {{0, 0}, {1, 1}, {0, style.depth * 0.5f}, {0, -style.depth}}, style.face, radius);
  // A soft highlight on the upper half of the face.
  Panel(face->GetObject(), "Shine", {{0, 0.5f}, {1, 1}, {0, -8}, {-36, -14}}, eng::Color(1, 1, 1, 0.18f), radius * 0.6f)
      ->SetRaycastTarget(false);
  base->SetRaycastTarget(true);
  auto* button = AddButton(root, std::move(on));
  // With an icon the label keeps to the right of it.
  const float iconSpace = style.icon.empty() ? 0 : place.size.y * 0.55f;
  if (!style.icon.empty()) {
    LabelStyle iconStyle = style.text;
    iconStyle.font = "Symbols2";
    iconStyle.bold = false;
    Label(face->GetObject(), "Icon", Place::At({0, 0.5f}, {radius * 0.6f, 0}, {iconSpace, iconSpace}, {0, 0.5f}),
          style.icon, iconStyle);
  }
  if (!text.empty())
    Localized(Label(face->GetObject(), "Label", {{0, 0}, {1, 1}, {iconSpace * 0.5f, 0}, {-2 * radius - iconSpace, -8}},
                    text, style.text));
  return button;
}

eng::Object* FaceOf(eng::UIButton* button) { return button->GetObject()->FindChild("Face"); }

eng::UIText* Localized(eng::UIText* label) {
  const SimpleLocProc* dictionary = SimpleLocProc::Instance();
  if (!dictionary) return label;
  for (const LocPair& pair : dictionary->m_pairs)
    if (pair.m_key == label->Text()) {
      label->GetObject()->AddComponent<SimpleLocalization>(pair.m_locs);
      break;
    }
  return label;
}

ButtonStyle Pill(eng::Color face, eng::Color base, float textSize) {
  ButtonStyle s;
  s.face = face;
  s.base = base;
  s.text = Title(textSize);
  s.text.outline = 4;
  return s;
}

ButtonStyle Video(ButtonStyle s) {
  s.icon = "\u25B6";
  return s;
}

eng::UIButton* TextButton(eng::Object* parent, const std::string& name, const Place& place, Handler on,
                          const std::string& text, const LabelStyle& style) {
  eng::Object* root = Node(parent, name, place);
  // An invisible hit area as big as the rectangle: quiet buttons still get a full-size target.
  root->AddComponent<eng::UIImage>()->SetColor(eng::Color::Clear());
  auto* button = AddButton(root, std::move(on));
  Localized(Label(root, "Label", Place::Fill(), text, style));
  return button;
}

}  // namespace qp::widgets

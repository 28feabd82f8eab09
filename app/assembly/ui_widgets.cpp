#include "app/assembly/ui_widgets.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/ui_sprites.h"
#include "screens/simple_loc_proc.h"
#include "screens/simple_localization.h"

namespace qp::widgets {

eng::Object* Node(eng::Object* parent, const std::string& name, const Place& place) {
  eng::Object* obj = parent->GetScene()->CreateObject(name, parent);
  auto* rt = obj->AddComponent<eng::RectTransform>();
  rt->SetAnchors(place.anchorMin, place.anchorMax);
  rt->SetPivot(place.pivot);
  rt->SetSizeDelta(place.size);
  rt->SetAnchoredPosition(place.pos);
  return obj;
}

eng::RectTransform* RectOf(eng::Object* obj) { return obj->GetComponent<eng::RectTransform>(); }

eng::UIImage* Panel(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float radius) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetColor(color);
  if (radius < 0) radius = place.size.y * 0.5f;
  img->SetCornerRadius(radius);
  return img;
}

eng::UIImage* Disc(eng::Object* parent, const std::string& name, const Place& place, eng::Color color) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetTexture(eng::UISprites::Disc());
  img->SetColor(color);
  return img;
}

eng::UIImage* Ring(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float thickness) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetTexture(eng::UISprites::Ring(thickness));
  img->SetColor(color);
  return img;
}

eng::UIText* Label(eng::Object* parent, const std::string& name, const Place& place, const std::string& text, const TextStyle& style) {
  eng::Object* obj = Node(parent, name, place);
  auto* t = obj->AddComponent<eng::UIText>(text, style.size);
  t->SetColor(style.color);
  t->SetBold(style.bold);
  t->SetAlignment(style.align);
  t->SetWrap(style.wrap);
  if (style.autoSize) t->SetAutoSize(true, std::min(style.size, eng::kLegibleTextFloor), style.size);
  if (style.outline > 0) t->SetOutline(palette::kOutline, style.outline);
  if (!style.font.empty()) t->SetFont(style.font);
  return t;
}

eng::UIButton* PillButton(eng::Object* parent, const std::string& name, const Place& place, const std::string& handler,
                          const std::string& handlerArg, std::function<void()> onClick, const std::string& text,
                          const ButtonStyle& style) {
  eng::Object* root = Node(parent, name, place);
  const float radius = style.radius < 0 ? (place.size.y - style.depth) * 0.5f : style.radius;
  // The base fills the button; the face sits on it, raised by the depth.
  auto* base = Panel(root, "Base", Place::Fill(), style.base, radius);
  auto* face = Panel(root, "Face", {{0, 0}, {1, 1}, {0, style.depth * 0.5f}, {0, -style.depth}}, style.face, radius);
  // A soft highlight on the upper half of the face.
  Panel(face->GetObject(), "Shine", {{0, 0.5f}, {1, 1}, {0, -8}, {-36, -14}}, eng::Color(1, 1, 1, 0.18f), radius * 0.6f)
      ->SetRaycastTarget(false);
  base->SetRaycastTarget(true);
  auto* button = root->AddComponent<eng::UIButton>(std::move(onClick), handler);
  button->SetHandler(handler, handlerArg);
  // With an icon the label keeps to the right of it.
  const float iconSpace = style.icon.empty() ? 0 : place.size.y * 0.55f;
  if (!style.icon.empty()) {
    TextStyle iconStyle = style.text;
    iconStyle.font = "Symbols2";
    iconStyle.bold = false;
    Label(face->GetObject(), "Icon", Place::At({0, 0.5f}, {radius * 0.6f, 0}, {iconSpace, iconSpace}, {0, 0.5f}), style.icon,
          iconStyle);
  }
  if (!text.empty())
    Localized(Label(face->GetObject(), "Label", {{0, 0}, {1, 1}, {iconSpace * 0.5f, 0}, {-2 * radius - iconSpace, -8}}, text,
                    style.text));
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

TextStyle Title(float size, eng::Color color) {
  TextStyle s;
  s.size = size;
  s.color = color;
  s.outline = size * 0.07f;
  return s;
}

TextStyle Body(float size, eng::Color color) {
  TextStyle s;
  s.size = size;
  s.color = color;
  return s;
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

void Shade(eng::Object* parent, eng::Color color) { Panel(parent, "Shade", Place::Fill(), color); }

eng::UIButton* TextButton(eng::Object* parent, const std::string& name, const Place& place, const std::string& handler,
                          const std::string& handlerArg, std::function<void()> onClick, const std::string& text,
                          const TextStyle& style) {
  eng::Object* root = Node(parent, name, place);
  // An invisible hit area as big as the rectangle: quiet buttons still get a full-size target.
  root->AddComponent<eng::UIImage>()->SetColor(eng::Color::Clear());
  auto* button = root->AddComponent<eng::UIButton>(std::move(onClick), handler);
  button->SetHandler(handler, handlerArg);
  Localized(Label(root, "Label", Place::Fill(), text, style));
  return button;
}

}  // namespace qp::widgets

/*
 * Builds UI objects under a given parent and returns the component the caller goes on to adjust.
 * Every builder gets its object from Node, which applies the Place, then adds one image or text
 * component to it. Decor and Shade start from Panel and change one setting; Title and Body only
 * fill in a LabelStyle for Label to apply.
 */
#include "widgets/widgets.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/ui/ui_sprites.h"

namespace qp::widgets {

// The parent must be non-null and already in a scene, since the new object is created through that
// scene.
eng::Object* Node(eng::Object* parent, const std::string& name, const Place& place) {
  eng::Object* obj = parent->GetScene()->CreateObject(name, parent);
  auto* rt = obj->AddComponent<eng::RectTransform>();
  rt->SetAnchors(place.anchorMin, place.anchorMax);
  rt->SetPivot(place.pivot);
  // The size is relative to the anchors' span: Place::Fill(10) gives -20, a rectangle 20 smaller
  // than its parent each way.
  rt->SetSizeDelta(place.size);
  rt->SetAnchoredPosition(place.pos);
  return obj;
}

eng::RectTransform* RectOf(eng::Object* obj) { return obj->GetComponent<eng::RectTransform>(); }

eng::UIImage* Panel(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float radius) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetColor(color);
  // Uses the Place's own height, so a pill needs equal vertical anchors: height 100 gives radius
  // 50.
  if (radius < 0) radius = place.size.y * 0.5f;
  img->SetCornerRadius(radius);
  return img;
}

eng::UIImage* Decor(eng::Object* parent, const std::string& name, const Place& place, eng::Color color, float radius) {
  eng::UIImage* img = Panel(parent, name, place, color, radius);
  img->SetRaycastTarget(false);
  return img;
}

eng::UIImage* Disc(eng::Object* parent, const std::string& name, const Place& place, eng::Color color) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetTexture(eng::UISprites::Disc());
  img->SetColor(color);
  return img;
}

eng::UIImage* Ring(eng::Object* parent, const std::string& name, const Place& place, eng::Color color,
                   float thickness) {
  eng::Object* obj = Node(parent, name, place);
  auto* img = obj->AddComponent<eng::UIImage>();
  img->SetTexture(eng::UISprites::Ring(thickness));
  img->SetColor(color);
  return img;
}

eng::UIText* Label(eng::Object* parent, const std::string& name, const Place& place, const std::string& text,
                   const LabelStyle& style) {
  eng::Object* obj = Node(parent, name, place);
  auto* t = obj->AddComponent<eng::UIText>(text, style.size);
  t->SetColor(style.color);
  t->SetBold(style.bold);
  t->SetAlignment(style.align);
  t->SetWrap(style.wrap);
  // The min keeps the lower bound from exceeding the upper when the style's size is already below
  // the floor.
  if (style.autoSize) t->SetAutoSize(true, std::min(style.size, eng::kLegibleTextFloor), style.size);
  if (style.outline > 0) t->SetOutline(palette::kOutline, style.outline);
  if (!style.font.empty()) t->SetFont(style.font);
  return t;
}

LabelStyle Title(float size, eng::Color color) {
  LabelStyle s;
  s.size = size;
  s.color = color;
  // The outline grows with the text: size 60 gives 4.2.
  s.outline = size * 0.07f;
  return s;
}

LabelStyle Body(float size, eng::Color color) {
  LabelStyle s;
  s.size = size;
  s.color = color;
  return s;
}

void Shade(eng::Object* parent, eng::Color color) {
  // Panel rather than Decor, because Decor would let presses through.
  RectOf(Panel(parent, "Shade", Place::Fill(), color)->GetObject())->SetFrame(eng::AnchorFrame::Screen);
}

}  // namespace qp::widgets

#include "app/ui_dump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/trace.h"
#include "engine/ui/canvas.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/text_shaper.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"
#include "screens/game_ui.h"
#include "screens/window.h"

namespace qp {

namespace {

using eng::Vec2;
using Json = nlohmann::ordered_json;

struct Box {
  Vec2 min{1e9f}, max{-1e9f};
  void Add(Vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool Empty() const { return max.x <= min.x || max.y <= min.y; }
  float Area() const { return Empty() ? 0 : (max.x - min.x) * (max.y - min.y); }
  float OverlapArea(const Box& o) const {
    const Vec2 lo = glm::max(min, o.min), hi = glm::min(max, o.max);
    return hi.x > lo.x && hi.y > lo.y ? (hi.x - lo.x) * (hi.y - lo.y) : 0;
  }
};

// One widget drawn on screen, with the screen it belongs to.
struct Drawn {
  const eng::UIElement* element;
  eng::Affine2 toScreen;
  float pixelsPerUnit;
  std::string screen;
  std::string name;
  Box box;
};

// The screen a widget belongs to, and the object its name path starts under.
std::pair<std::string, eng::Object*> ScreenOf(eng::Object* obj) {
  for (eng::Object* o = obj; o; o = o->Parent()) {
    if (auto* wnd = o->GetComponent<Window>()) return {wnd->TypeName(), o};
    if (o->GetComponent<GameUI>()) return {"HUD", o};
    if (o->Name() == "HouseAdsCanvas") return {"ad", o};
  }
  // A popup on a canvas of its own: named from below that canvas's object.
  eng::Object* top = obj;
  while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
  return {"popup", top->Parent() ? top->Parent() : nullptr};
}

std::string PathUnder(eng::Object* root, eng::Object* obj) {
  std::string path;
  for (eng::Object* o = obj; o && o != root; o = o->Parent()) path = path.empty() ? o->Name() : o->Name() + "/" + path;
  return path.empty() ? obj->Name() : path;
}

Json RectJson(const Box& b) {
  return Json::array({eng::Trace::Float(b.min.x), eng::Trace::Float(b.min.y), eng::Trace::Float(b.max.x - b.min.x),
                      eng::Trace::Float(b.max.y - b.min.y)});
}

Box ScreenBox(const eng::Affine2& toScreen, const eng::UIRect& r) {
  Box b;
  for (Vec2 p : {r.min, r.max, Vec2(r.min.x, r.max.y), Vec2(r.max.x, r.min.y)}) b.Add(eng::Apply(toScreen, p));
  return b;
}

bool IsDrawnText(const Drawn& d) {
  auto* text = dynamic_cast<eng::UIText*>(d.element->graphic);
  return text && !text->Text().empty() && text->GetColor().a * d.element->alpha > 0.01f;
}

// Everything drawn on the active canvases, in drawing order (a hit area that draws nothing but
// takes taps counts: a person aims at it).
std::vector<Drawn> CollectDrawn(eng::UISystem& ui) {
  std::vector<Drawn> out;
  const eng::ScreenFrame frame = ui.Frame();
  const Vec2 screen = frame.pixels;
  for (eng::Canvas* c : eng::Canvas::ActiveCanvases()) {
    c->UpdateLayout(frame);
    eng::Affine2 canvasToScreen(1.0f);
    canvasToScreen[0] = eng::Vec3(c->Scale(), 0, 0);
    canvasToScreen[1] = eng::Vec3(0, -c->Scale(), 0);
    canvasToScreen[2] = eng::Vec3(0, screen.y, 1);
    for (const eng::UIElement& e : c->Elements()) {
      const bool visible = e.alpha > 0.01f && e.graphic->GetColor().a > 0.01f;
      const bool target = e.graphic->RaycastTarget() && e.blocksRaycasts && e.selectable;
      if (!visible && !target) continue;
      Drawn d{&e, canvasToScreen * e.toCanvas, c->Scale(), "", "", ScreenBox(canvasToScreen * e.toCanvas, e.rect)};
      auto [name, root] = ScreenOf(e.graphic->GetObject());
      d.screen = name;
      d.name = PathUnder(root, e.graphic->GetObject());
      out.push_back(std::move(d));
    }
  }
  return out;
}

bool IsUnder(eng::Object* obj, eng::Object* ancestor) {
  for (eng::Object* o = obj; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

// The button a widget is part of: its own object or its parent holds the button (a pill's
// base and face); deeper widgets (icons, labels) are only drawn on it.
bool IsButtonPart(const eng::UIElement& e) {
  if (!e.selectable) return false;
  eng::Object* obj = e.graphic->GetObject();
  eng::Object* button = e.selectable->GetObject();
  return obj == button || obj->Parent() == button;
}

// A backdrop other widgets sit on by design: a screen-wide shade or back, a faint highlight, an
// image with widgets of its own laid over it (a card under its texts, a face under its label),
// an image a later widget of its group lies within (a badge under its number, a header strip
// under its title) or mostly covers (the darker base under a raised face), or a part of a
// button that carries a label.
bool IsBackdrop(const std::vector<Drawn>& all, size_t i, Vec2 screen) {
  const Drawn& d = all[i];
  if (d.box.Area() >= 0.5f * screen.x * screen.y) return true;
  if (d.element->graphic->GetColor().a * d.element->alpha <= 0.5f) return true;
  eng::Object* obj = d.element->graphic->GetObject();
  eng::Object* button = IsButtonPart(*d.element) ? d.element->selectable->GetObject() : nullptr;
  for (size_t j = 0; j < all.size(); ++j) {
    const Drawn& o = all[j];
    eng::Object* other = o.element->graphic->GetObject();
    if (j == i || other == obj) continue;
    if (button && IsUnder(other, button) && dynamic_cast<eng::UIText*>(o.element->graphic)) return true;
    const float area = o.box.Area(), overlap = d.box.OverlapArea(o.box);
    if (IsUnder(other, obj) && area > 0 && overlap >= 0.25f * area) return true;
    if (j > i && IsUnder(other, obj->Parent() ? obj->Parent() : obj) && area > 0 &&
        (overlap >= 0.9f * area || overlap >= 0.5f * d.box.Area()))
      return true;
  }
  return false;
}

// Code point offsets of the shown text at each byte offset.
std::vector<uint32_t> CodePointIndex(const std::string& text) {
  std::vector<uint32_t> index(text.size() + 1, 0);
  uint32_t cp = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && i > 0) ++cp;
    index[i] = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? cp : index[i > 0 ? i - 1 : 0];
  }
  index[text.size()] = text.empty() ? 0 : cp + 1;
  return index;
}

Json LinesJson(const Drawn& d, const eng::TextLayout& layout, const std::string& shown, eng::GlyphAtlas& atlas) {
  const std::vector<uint32_t> cpAt = CodePointIndex(shown);
  const eng::UIRect& rect = d.element->rect;
  const float ppu = d.pixelsPerUnit;
  const int pixelSize = static_cast<int>(std::lround(layout.size));
  const float bitmapScale =
      layout.size / static_cast<float>(std::min(std::max(pixelSize, 1), eng::GlyphAtlas::kMaxPixelSize));
  auto toScreen = [&](float px, float py) {
    return eng::Apply(d.toScreen, Vec2(rect.min.x + px / ppu, rect.max.y - py / ppu));
  };
  Json lines = Json::array();
  for (const eng::TextLine& line : layout.lines) {
    Box ink;
    for (size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      const eng::PositionedGlyph& pg = layout.glyphs[g];
      const eng::AtlasGlyph& a = atlas.Get(*pg.face, pg.glyph, pixelSize);
      if (a.page < 0) continue;
      const float x0 = pg.x + a.left * bitmapScale, y0 = pg.y - a.top * bitmapScale;
      ink.Add(toScreen(x0, y0));
      ink.Add(toScreen(x0 + a.width * bitmapScale, y0 + a.height * bitmapScale));
    }
    if (ink.Empty()) ink = Box{toScreen(line.x, line.baseline), toScreen(line.x, line.baseline)};
    Json l;
    l["start"] = cpAt[std::min<size_t>(line.byteBegin, shown.size())];
    l["end"] = cpAt[std::min<size_t>(line.byteEnd, shown.size())];
    l["rect"] = RectJson(ink);
    lines.push_back(std::move(l));
  }
  return lines;
}

void EmitText(const Drawn& d, eng::UISystem& ui) {
  auto* text = static_cast<eng::UIText*>(d.element->graphic);
  const eng::TextLayout& layout = text->LayoutFor(ui.Shaper(), d.element->rect.Size(), d.pixelsPerUnit);
  const std::string shown = layout.elided.empty() ? text->Text() : layout.elided;
  Json f;
  f["screen"] = d.screen;
  f["name"] = d.name;
  f["rect"] = RectJson(d.box);
  f["size"] = eng::Trace::Float(layout.size);
  f["text"] = shown;
  f["lines"] = LinesJson(d, layout, shown, ui.Atlas());
  f["missing"] = layout.missingGlyphs;
  eng::Trace::Emit("ui_text", f);
}

bool IsButtonBox(const Drawn& d) { return IsButtonPart(*d.element) && d.element->graphic->RaycastTarget(); }

void EmitBox(const Drawn& d, bool decor) {
  const bool button = IsButtonBox(d);
  Json f;
  f["screen"] = d.screen;
  f["name"] = d.name;
  f["rect"] = RectJson(d.box);
  f["kind"] = button ? "button" : "image";
  f["decor"] = decor;
  eng::Trace::Emit("ui_box", f);
}

}  // namespace

nlohmann::ordered_json ShownTexts() {
  Json texts = Json::array();
  eng::UISystem* ui = eng::UISystem::Instance();
  if (!ui) return texts;
  for (const Drawn& d : CollectDrawn(*ui))
    if (auto* text = dynamic_cast<eng::UIText*>(d.element->graphic); text && IsDrawnText(d))
      texts.push_back({{"screen", d.screen}, {"name", d.name}, {"text", text->Text()}});
  return texts;
}

nlohmann::ordered_json UiBoxes() {
  Json boxes = Json::array();
  eng::UISystem* ui = eng::UISystem::Instance();
  if (!ui) return boxes;
  const std::vector<Drawn> drawn = CollectDrawn(*ui);
  for (size_t i = 0; i < drawn.size(); ++i) {
    const Drawn& d = drawn[i];
    auto* text = dynamic_cast<eng::UIText*>(d.element->graphic);
    if (text && !IsDrawnText(d)) continue;
    Json b;
    b["screen"] = d.screen;
    b["name"] = d.name;
    b["kind"] = text ? "text" : IsButtonBox(d) ? "button" : "image";
    b["text"] = text ? text->Text() : "";
    b["decor"] = text ? false : IsBackdrop(drawn, i, ui->ScreenSize());
    b["rect"] = RectJson(d.box);
    boxes.push_back(std::move(b));
  }
  return boxes;
}

void DumpUi() {
  eng::UISystem* ui = eng::UISystem::Instance();
  if (!ui || !eng::Trace::Enabled()) return;
  const std::vector<Drawn> drawn = CollectDrawn(*ui);
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (dynamic_cast<eng::UIText*>(drawn[i].element->graphic)) {
      if (IsDrawnText(drawn[i])) EmitText(drawn[i], *ui);
      continue;
    }
    EmitBox(drawn[i], IsBackdrop(drawn, i, ui->ScreenSize()));
  }
}

}  // namespace qp

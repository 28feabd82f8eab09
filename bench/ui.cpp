// UI text cost for a typical screen of 15 texts (game-over screen plus HUD, a few languages):
// shaping + layout with a cold shaper cache, layout alone with a warm cache, and a whole
// canvas frame (layout of the tree, cached text layouts, glyph quads) as UISystem draws it.
// Reported as medians of repeated runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_shaper.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"

namespace {

struct Item {
  const char* text;
  float size;
  eng::Vec2 box;
  bool autoSize;
};

const std::vector<Item>& Screen() {
  static const std::vector<Item> items = {
      {"12", 56, {160, 80}, false},
      {"13", 56, {160, 80}, false},
      {"248", 90, {400, 120}, false},
      {"SCORE: 248", 70, {800, 100}, false},
      {"BEST: 1024", 60, {800, 90}, false},
      {"CONTINUE?", 80, {700, 120}, true},
      {"No, thanks", 50, {500, 80}, false},
      {"RESTART", 64, {500, 100}, true},
      {"PLAY MORE TO UNLOCK ALL", 48, {900, 120}, true},
      {"Reach level 20 to unlock this ball", 44, {800, 140}, true},
      {"هل تريد المتابعة؟", 60, {800, 100}, true},
      {"เล่นต่อหรือไม่", 60, {800, 100}, true},
      {"继续游戏吗？", 60, {800, 100}, false},
      {"Продолжить игру?", 60, {800, 100}, true},
      {"फिर से खेलें", 60, {800, 100}, false},
  };
  return items;
}

eng::FontLibrary& Fonts() {
  static eng::FontLibrary* fonts = [] {
    auto* f = new eng::FontLibrary();
    f->LoadChain(std::string(QP_CONTENT_DIR) + "/fonts.json");
    return f;
  }();
  return *fonts;
}

size_t LayoutScreen(eng::TextShaper& shaper) {
  size_t glyphs = 0;
  for (const Item& it : Screen()) {
    eng::TextStyle style;
    style.size = it.size;
    const eng::TextLayout l =
        it.autoSize ? shaper.LayoutFit(it.text, style, it.box, 20, it.size) : shaper.Layout(it.text, style, it.box);
    glyphs += l.glyphs.size();
  }
  return glyphs;
}

void BM_ScreenShapeAndLayoutUncached(benchmark::State& state) {
  eng::TextShaper shaper(Fonts());
  for (auto _ : state) {
    shaper.ClearCache();
    benchmark::DoNotOptimize(LayoutScreen(shaper));
  }
}
BENCHMARK(BM_ScreenShapeAndLayoutUncached)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ScreenLayoutCachedShaping(benchmark::State& state) {
  eng::TextShaper shaper(Fonts());
  LayoutScreen(shaper);
  for (auto _ : state) benchmark::DoNotOptimize(LayoutScreen(shaper));
}
BENCHMARK(BM_ScreenLayoutCachedShaping)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// One UI frame: rect layout of the tree, widgets' cached text layouts, quads into a draw list.
void BM_ScreenCanvasFrame(benchmark::State& state) {
  eng::Scene scene;
  eng::UISystem ui(std::string(QP_CONTENT_DIR) + "/fonts.json");
  ui.SetScreenSize({1242, 2688});
  eng::Object* root = scene.CreateObject("canvas");
  root->AddComponent<eng::Canvas>();
  float y = 900;
  for (const Item& it : Screen()) {
    eng::Object* o = scene.CreateObject(it.text, root);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->SetSize(it.box);
    rt->SetAnchoredPosition({0, y});
    y -= 125;
    o->AddComponent<eng::UIImage>()->SetCornerRadius(20);
    eng::Object* label = scene.CreateObject("label", o);
    label->AddComponent<eng::RectTransform>()->Stretch();
    auto* t = label->AddComponent<eng::UIText>(it.text, it.size);
    if (it.autoSize) t->SetAutoSize(true, 20, it.size);
  }
  eng::UIDrawList list;
  ui.BuildDrawList(list);  // first frame rasterises the glyphs
  for (auto _ : state) {
    ui.BuildDrawList(list);
    benchmark::DoNotOptimize(list.VertexCount());
  }
}
BENCHMARK(BM_ScreenCanvasFrame)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

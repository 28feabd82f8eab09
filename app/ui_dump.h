// The harness's `dump_ui` action: after the frame's layout, one `ui_text` trace event for every
// text drawn on a shown screen, popup, ad card or the HUD (its box, size, lines and missing
// glyphs) and one `ui_box` event for every other image or button there, so tests and tools can
// check layouts from the trace. The app binds it to the harness. ShownTexts and UiBoxes are the
// same look without the layout details, for the browser page's read-only hooks (web/web_main.cpp).
#pragma once
#include <nlohmann/json.hpp>

namespace qp {

void DumpUi();
// Every text drawn now on a shown screen, popup, ad card or the HUD, in drawing order:
// [{"screen", "name", "text"}], with the same screen and widget names as DumpUi's events.
nlohmann::ordered_json ShownTexts();
// Every text, button and image drawn now, as DumpUi reports them, in drawing order:
// [{"screen", "name", "kind": "text" | "button" | "image", "text", "decor", "rect": [x, y, w, h]}]
// with rect in screen pixels, origin top left ("text" empty but for texts; texts are no decor).
nlohmann::ordered_json UiBoxes();

}  // namespace qp

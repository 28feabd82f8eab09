// The harness's `dump_ui` action: after the frame's layout, one `ui_text` trace event for every
// text drawn on a shown screen, popup, ad card or the HUD (its box, size, lines and missing
// glyphs) and one `ui_box` event for every other image or button there, so tests and tools can
// check layouts from the trace. The app binds it to the harness; nothing else calls it.
#pragma once

namespace qp {

void DumpUi();

}  // namespace qp

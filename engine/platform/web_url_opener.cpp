// The browser opens an accepted address in a new tab that has no handle back to this page.
// It needs the tap that asked for it to be recent (the browser's user-activation window),
// which holds: the game opens addresses from button taps, in the frame after the tap.
#include <emscripten/emscripten.h>

#include "engine/platform/url_opener.h"

EM_JS(void, qp_open_tab, (const char* address),
      { window.open(UTF8ToString(address), "_blank", "noopener,noreferrer"); });

namespace eng {

UrlOpener::~UrlOpener() = default;

bool UrlOpener::Spawn(const std::string& address) {
  qp_open_tab(address.c_str());
  return true;
}

void UrlOpener::ReapFinished() {}

void UrlOpener::WaitForChildren() {}

}  // namespace eng

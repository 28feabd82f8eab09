/*
 * Gives headless runs a window that is just a size, used for both window units and pixels.
 */
#include "engine/core/log.h"
#include "engine/platform/platform_window.h"

namespace eng {

NullWindow::NullWindow(int widthPixels, int heightPixels) { Resize(widthPixels, heightPixels); }

// The constructor comes through here too, so every size meets the same check.
void NullWindow::Resize(int widthPixels, int heightPixels) {
  ENG_ASSERT(widthPixels > 0 && heightPixels > 0, "give the null window a positive size in pixels");
  m_width = widthPixels;
  m_height = heightPixels;
}

std::unique_ptr<PlatformWindow> PlatformWindow::CreateNull(int widthPixels, int heightPixels) {
  return std::make_unique<NullWindow>(widthPixels, heightPixels);
}

}  // namespace eng

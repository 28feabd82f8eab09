/*
 * Writes an RGBA pixel buffer to a PNG with stb_image_write, whose implementation is compiled
 * here, and reports failure by a warning and false.
 */
#include "engine/core/log.h"
#include "engine/render/render_system.h"

// Static linkage keeps our copy of stb_image_write private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // The casts come before the multiplication so large sizes do not overflow int. A longer buffer
  // is accepted and its tail ignored.
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
    LogWarning("render",
               "WritePng: the pixel buffer does not match " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    LogWarning("render", "cannot write picture " + path);
    return false;
  }
  return true;
}

}  // namespace eng

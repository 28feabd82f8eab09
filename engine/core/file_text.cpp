#include "engine/core/file_text.h"

#include <cstdio>

namespace eng {
namespace {
// Read straight into the string's own storage: no buffer on the stack, which is small in the
// browser.
constexpr size_t kChunk = 64 * 1024;
}  // namespace

std::optional<std::string> ReadFileText(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string text;
  size_t used = 0;
  for (;;) {
    text.resize(used + kChunk);
    const size_t got = std::fread(text.data() + used, 1, kChunk, file);
    used += got;
    if (got < kChunk) break;
  }
  text.resize(used);
  const bool failed = std::ferror(file) != 0;  // a folder opens but does not read
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

bool WriteFileText(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return (std::fclose(file) == 0) && written;
}

}  // namespace eng

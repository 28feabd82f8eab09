// Whole files as text, through C stdio: the settings, content JSON, scripts and presets the
// engine, the game and the browser build read, and the few files they write back. iostreams
// would bring libc++'s locale machinery into the browser program for nothing.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Every byte of the file (binary: NULs and \r\n kept), or nothing when it cannot be opened
// or a read fails part-way.
std::optional<std::string> ReadFileText(const std::string& path);

// Replaces the file with `text`; false when it cannot be opened or written whole. Plain, not
// atomic: a reader during the write may see part of it.
bool WriteFileText(const std::string& path, std::string_view text);

}  // namespace eng

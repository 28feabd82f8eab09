/*
 * Drops lines below the minimum level, then gives the rest to the installed sink, or to standard
 * error when there is none.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>

namespace eng {
namespace {
LogSink g_sink;
LogLevel g_minimum = LogLevel::Info;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

void Log(LogLevel level, std::string_view tag, std::string_view message) {
  // Relies on the enum's order: with a minimum of Warning, Info is dropped and Error passes.
  if (level < g_minimum) return;
  if (g_sink) {
    g_sink(level, tag, message);
    return;
  }
  // A string_view need not end in a NUL, so the length is passed.
  std::fprintf(stderr, "[%.*s] %s: %.*s\n", int(tag.size()), tag.data(), LevelName(level), int(message.size()),
               message.data());
}

void SetLogSink(LogSink sink) { g_sink = std::move(sink); }
void SetLogLevel(LogLevel minimum) { g_minimum = minimum; }

void AssertFailed(const char* expr, const char* file, int line, std::string_view fix) {
  // Bypasses sink and level, so neither can hide the message.
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n  fix: %.*s\n", file, line, expr, int(fix.size()), fix.data());
  std::abort();
}

}  // namespace eng

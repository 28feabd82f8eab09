// Diagnostic lines, tagged with their subsystem ("store", "remote", "physics", ...).
// Everything goes to one sink (standard error by default); tests and the harness may replace it.
// Misuse by a programmer asserts with ENG_ASSERT and a message that says how to fix it.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

void Log(LogLevel level, std::string_view tag, std::string_view message);
inline void LogInfo(std::string_view tag, std::string_view message) { Log(LogLevel::Info, tag, message); }
inline void LogWarning(std::string_view tag, std::string_view message) { Log(LogLevel::Warning, tag, message); }
inline void LogError(std::string_view tag, std::string_view message) { Log(LogLevel::Error, tag, message); }

// Replaces the sink; an empty function restores the default (standard error).
void SetLogSink(LogSink sink);
// Lines below this level are dropped (the default keeps everything).
void SetLogLevel(LogLevel minimum);

[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, std::string_view fix);

}  // namespace eng

#define ENG_ASSERT(cond, fix)                                           \
  do {                                                                  \
    if (!(cond)) ::eng::AssertFailed(#cond, __FILE__, __LINE__, (fix)); \
  } while (0)

// Helpers of the services tests: a scratch folder removed afterwards, a main-loop pump that
// waits for posted completions, and a log sink that keeps the lines written meanwhile.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace svctest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Runs the main queue until `done` holds or `seconds` pass; returns done().
bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0);

struct LogLine {
  eng::LogLevel level;
  std::string tag;
  std::string message;
};

// Captures every log line while alive (and keeps them out of the test output).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<LogLine>& Lines() const { return m_lines; }
  size_t Count(eng::LogLevel level, const std::string& tag) const;
  bool Contains(const std::string& text) const;

 private:
  std::vector<LogLine> m_lines;
};

}  // namespace svctest

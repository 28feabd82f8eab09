// Collects warning lines while a test runs, so data-fault tests can check "one line, no crash".
#pragma once
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace qp::testing {

class LogCapture {
 public:
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel level, std::string_view tag, std::string_view message) {
      if (level != eng::LogLevel::Info) lines.push_back(std::string(tag) + ": " + std::string(message));
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Joined() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  std::vector<std::string> lines;
};

}  // namespace qp::testing

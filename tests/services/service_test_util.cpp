/*
 * Gives tests a private scratch folder, a loop that drains the main queue on the calling thread,
 * and a recorder of log lines. The recorder installs itself as the one log sink and clears it when
 * destroyed, so two must not overlap. Log lines land in it as they are written, and the queries
 * scan them in order.
 */
#include "services/service_test_util.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/main_queue.h"

namespace svctest {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path() /
              ("qp-services-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // A folder left by an earlier process with the same id would otherwise leak its files into this
  // test.
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  m_path = base.string();
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // The queue runs before the check, so even zero seconds gives posted work one chance.
    eng::MainQueue::RunPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

LogCapture::LogCapture() {
  eng::SetLogSink([this](eng::LogLevel level, std::string_view tag, std::string_view message) {
    m_lines.push_back({level, std::string(tag), std::string(message)});
  });
}

LogCapture::~LogCapture() { eng::SetLogSink(nullptr); }

size_t LogCapture::Count(eng::LogLevel level, const std::string& tag) const {
  size_t count = 0;
  for (const LogLine& line : m_lines) count += line.level == level && line.tag == tag;
  return count;
}

bool LogCapture::Contains(const std::string& text) const {
  for (const LogLine& line : m_lines)
    if (line.message.find(text) != std::string::npos || line.tag.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace svctest

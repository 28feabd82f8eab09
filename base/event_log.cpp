#include "base/event_log.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/services/http.h"

namespace qp {

EventLog::EventLog(Config config, eng::Http* http) : m_config(std::move(config)), m_http(http) {
  if (!m_config.uploadUrl.empty() && !eng::Http::IsHttpUrl(m_config.uploadUrl)) {
    eng::LogWarning("analytics",
                    "collector address is not http(s), uploads are off: " + eng::Http::Redacted(m_config.uploadUrl));
    m_config.uploadUrl.clear();
  }
}

EventLog::~EventLog() {
  *m_alive = false;
  if (m_file) std::fclose(m_file);
}

bool EventLog::CheckWritable(const std::string& path) {
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void EventLog::Append(nlohmann::ordered_json record) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["seq"] = ++m_seq;
  line["t"] = eng::Time::RealTime();
  for (auto it = record.begin(); it != record.end(); ++it) line[it.key()] = it.value();
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  WriteLine(text);

  if (m_config.uploadUrl.empty() || !m_http) return;
  if (m_pending.empty()) m_oldestSince = eng::Time::RealTime();
  m_pending.push_back(std::move(text));
  while (m_pending.size() > m_config.maxPending) {
    if (m_inFlight > 0) break;  // the lines under way must stay at the front
    m_pending.pop_front();
  }
  Pump(eng::Time::RealTime());
}

// One record a line, whatever the disk did before: a file that ends inside a line (a run cut
// short, a disk that filled up mid-write) gets the rest of that line ended first, so the cut
// record stays one bad line instead of swallowing the next one.
void EventLog::WriteLine(const std::string& text) {
  if (!m_file && !m_fileFailed) {
    CheckWritable(m_config.path);
    m_file = std::fopen(m_config.path.c_str(), "ab+");
    if (!m_file) {
      m_fileFailed = true;
      eng::LogWarning("analytics", "cannot append to " + m_config.path + ", events are not recorded on disk");
      return;
    }
    // Unbuffered: each record is one write, so what a failed one left is known.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    if (std::fseek(m_file, -1, SEEK_END) == 0) m_lineOpen = std::fgetc(m_file) != '\n';
    std::fseek(m_file, 0, SEEK_END);
  }
  if (!m_file) return;
  std::string line;
  line.reserve(text.size() + 2);
  if (m_lineOpen) line += '\n';
  line += text;
  line += '\n';
  const bool whole = std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
  if (std::fflush(m_file) != 0 || !whole) {
    // Some of it may be in the file: the next record starts on a line of its own.
    std::clearerr(m_file);
    m_lineOpen = true;
    if (!m_writeFailed)
      eng::LogWarning("analytics",
                      "cannot append to " + m_config.path + " (disk full?); later records are tried again");
    m_writeFailed = true;
    return;
  }
  m_lineOpen = false;
  m_writeFailed = false;
}

void EventLog::EndFrame() { Pump(eng::Time::RealTime()); }

void EventLog::Pump(double now) {
  if (m_inFlight > 0 || m_pending.empty() || m_config.uploadUrl.empty() || !m_http) return;
  if (now < m_nextTry) return;
  const bool full = m_pending.size() >= m_config.batchSize;
  const bool waitedEnough = now - m_oldestSince >= m_config.maxWaitSeconds;
  if (full || waitedEnough || m_retryPause > 0) StartUpload(now);
}

void EventLog::StartUpload(double now) {
  const size_t count = std::min(m_pending.size(), m_config.batchSize);
  std::string body = "{\"client\":" + nlohmann::json(m_config.clientName).dump();
  if (!m_config.apiKey.empty()) body += ",\"api_key\":" + nlohmann::json(m_config.apiKey).dump();
  body += ",\"events\":[";
  for (size_t i = 0; i < count; ++i) {
    if (i) body += ',';
    body += m_pending[i];
  }
  body += "]}";
  m_inFlight = count;
  std::weak_ptr<bool> alive = m_alive;
  m_http->Post(m_config.uploadUrl, std::move(body), "application/json", m_config.timeoutSeconds,
               [this, alive, count](int status, std::string) {
                 if (auto a = alive.lock(); a && *a) OnUploadDone(status, count, eng::Time::RealTime());
               });
}

void EventLog::OnUploadDone(int status, size_t count, double now) {
  m_inFlight = 0;
  if (status >= 200 && status < 300) {
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::min(count, m_pending.size()));
    m_uploaded += count;
    m_retryPause = 0;
    m_nextTry = 0;
    m_oldestSince = now;
    if (m_pending.size() >= m_config.batchSize) StartUpload(now);
    return;
  }
  m_retryPause = m_retryPause <= 0 ? m_config.retrySeconds : std::min(m_retryPause * 2, m_config.maxRetrySeconds);
  m_nextTry = now + m_retryPause;
  eng::LogWarning("analytics", m_config.clientName + " upload failed (status " + std::to_string(status) +
                                   "), retrying in " + std::to_string(int(m_retryPause)) + " s");
}

}  // namespace qp

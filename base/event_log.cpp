#include "base/event_log.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/services/http.h"

namespace qp {

namespace {

// A batch's id: 128 random bits in hex, drawn when the batch is formed and kept with it.
std::string NewBatchId() {
  static std::random_device device;
  static std::mt19937_64 mix(uint64_t(device()) << 32 ^ device());
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)mix(), (unsigned long long)mix());
  return text;
}

// Writes under a temporary name and renames over the old file: a reader finds one or the other.
bool ReplaceFile(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".tmp";
  if (!eng::WriteFileText(temporary, text)) return false;
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

EventLog::EventLog(Config config, eng::Http* http) : m_config(std::move(config)), m_http(http) {
  if (!m_config.uploadUrl.empty() && !eng::Http::IsHttpUrl(m_config.uploadUrl)) {
    eng::LogWarning("analytics",
                    "collector address is not http(s), uploads are off: " + eng::Http::Redacted(m_config.uploadUrl));
    m_config.uploadUrl.clear();
  }
  if (m_config.unsentPath.empty()) m_config.unsentPath = m_config.path + ".unsent";
  if (!m_config.uploadUrl.empty() && m_http) LoadUnsent();
}

EventLog::~EventLog() {
  *m_alive = false;
  if (m_file) std::fclose(m_file);
  if (m_unsent) std::fclose(m_unsent);
  if (m_dropped > 0)
    eng::LogWarning("analytics", m_config.clientName + ": " + std::to_string(m_dropped) +
                                     " events were dropped unsent this run (more than " +
                                     std::to_string(m_config.maxPending) + " waited)");
}

// The lines the last run left unsent, less those it had done with; the batch it had under way
// stays one batch with its id.
void EventLog::LoadUnsent() {
  const std::optional<std::string> text = eng::ReadFileText(m_config.unsentPath);
  if (!text) return;
  size_t done = 0, sealed = 0;
  std::string id;
  if (const std::optional<std::string> state = eng::ReadFileText(m_config.unsentPath + ".json")) {
    const nlohmann::json j = nlohmann::json::parse(*state, nullptr, false);
    if (j.is_object()) {
      done = j.value("done", size_t(0));
      sealed = j.value("batch", size_t(0));
      id = j.value("id", std::string());
    }
  }
  size_t start = 0, index = 0;
  for (size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1, ++index) {
    // (A last line without its end was cut while being written: it is not kept.)
    if (index >= done && end > start) m_pending.push_back(text->substr(start, end - start));
  }
  m_sealed = id.empty() ? 0 : std::min(sealed, m_pending.size());
  m_batchId = m_sealed ? id : std::string();
  if (m_pending.size() > m_config.maxPending) DropOldest();
  RewriteUnsent();
  if (!m_pending.empty()) {
    m_oldestSince = eng::Time::RealTime();
    eng::LogInfo("analytics", m_config.clientName + ": " + std::to_string(m_pending.size()) +
                                  " events of an earlier run wait for the collector");
  }
}

// Appends one waiting line to the unsent file.
void EventLog::KeepUnsent(const std::string& line) {
  if (!m_unsent) {
    m_unsent = std::fopen(m_config.unsentPath.c_str(), "ab");
    if (!m_unsent) return;
    std::setvbuf(m_unsent, nullptr, _IONBF, 0);
  }
  const std::string whole = line + '\n';
  if (std::fwrite(whole.data(), 1, whole.size(), m_unsent) != whole.size()) {
    std::clearerr(m_unsent);
    // Out of step with the memory: the next state write puts the whole list down again.
    RewriteUnsent();
  }
}

// The unsent file as the waiting list stands (the list, its batch, nothing done).
void EventLog::RewriteUnsent() {
  if (m_unsent) std::fclose(m_unsent);
  m_unsent = nullptr;
  std::string text;
  for (const std::string& line : m_pending) text.append(line).push_back('\n');
  if (!ReplaceFile(m_config.unsentPath, text)) return;
  m_unsentDone = 0;
  WriteUnsentState();
}

void EventLog::WriteUnsentState() const {
  nlohmann::json state = {{"done", m_unsentDone}, {"batch", m_sealed}, {"id", m_batchId}};
  ReplaceFile(m_config.unsentPath + ".json", state.dump());
}

// Down to nine tenths of the bound in one go (one rewrite of the file per many events), the
// oldest lines first but never the batch under way.
void EventLog::DropOldest() {
  const size_t keep = m_config.maxPending - m_config.maxPending / 10;
  if (m_pending.size() <= keep) return;
  const size_t excess = std::min(m_pending.size() - keep, m_pending.size() - m_sealed);
  m_pending.erase(m_pending.begin() + ptrdiff_t(m_sealed), m_pending.begin() + ptrdiff_t(m_sealed + excess));
  if (m_dropped == 0)
    eng::LogWarning("analytics", m_config.clientName + ": more than " + std::to_string(m_config.maxPending) +
                                     " events wait for the collector; the oldest are dropped");
  m_dropped += excess;
  RewriteUnsent();
}

bool EventLog::CheckWritable(const std::string& path) {
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  // A failure here is left in ec, because the open below then decides the result.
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
  m_started = true;
  if (m_pending.empty()) m_oldestSince = eng::Time::RealTime();
  KeepUnsent(text);
  m_pending.push_back(std::move(text));
  if (m_pending.size() > m_config.maxPending) DropOldest();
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
  if (!m_started || m_inFlight > 0 || m_pending.empty() || m_config.uploadUrl.empty() || !m_http) return;
  if (now < m_nextTry) return;
  const bool full = m_pending.size() >= m_config.batchSize;
  const bool waitedEnough = now - m_oldestSince >= m_config.maxWaitSeconds;
  // A batch formed already (a retry, or one the last run had under way) goes as it is.
  if (full || waitedEnough || m_retryPause > 0 || m_sealed > 0) StartUpload(now);
}

void EventLog::StartUpload(double now) {
  if (m_sealed == 0) {
    m_sealed = std::min(m_pending.size(), m_config.batchSize);
    m_batchId = NewBatchId();
    WriteUnsentState();
  }
  const size_t count = m_sealed;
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
  m_http->Post(m_config.uploadUrl, std::move(body), "application/json", {"Idempotency-Key", m_batchId},
               m_config.timeoutSeconds, [this, alive, count](int status, std::string) {
                 if (auto a = alive.lock(); a && *a) OnUploadDone(status, count, eng::Time::RealTime());
               });
}

void EventLog::OnUploadDone(int status, size_t count, double now) {
  m_inFlight = 0;
  if (status >= 200 && status < 300) {
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::min(count, m_pending.size()));
    m_uploaded += count;
    m_sealed = 0;
    m_batchId.clear();
    m_unsentDone += count;
    if (m_pending.empty())
      RewriteUnsent();  // empty again: the file starts over
    else
      WriteUnsentState();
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

/*
 * Keeps one JSON object of values, filled from a disk cache and replaced by good server answers.
 * An answer passes from Fetch through HandleAnswer to Complete, which compares it with m_values,
 * stores and caches it if it differs, and then calls the completion handler. Failed answers reach
 * the same handler without touching the values. The typed getters look a key up with Find and
 * leave conversion to the JsonAs functions. LoadCache belongs before the first Fetch, since it
 * would overwrite newer values.
 */
#include "engine/services/remote_config.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/services/http.h"
#include "engine/services/json_value.h"

namespace eng {
namespace {
constexpr const char* kTag = "remote";
constexpr const char* kCacheFile = "remote_config.json";

nlohmann::json ParseObject(const std::string& text) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object
  // either. Null is therefore the one failure sign the callers test.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : nlohmann::json();
}

// Writes the whole file under a temporary name, syncs it and renames it over the old one, so a
// reader finds either the old document or the new one, never half of one.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  // fflush has to come before fsync, which syncs only what has already left the stdio buffer.
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
            fsync(fileno(file)) == 0;
  // fclose stands on the left of && so that the file is closed even after a failed write; its own
  // failure counts too.
  ok = std::fclose(file) == 0 && ok;
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, path, error);
  if (!ok || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}
}  // namespace

RemoteConfig::RemoteConfig(Http* http) : m_http(http) {}

// Pending callbacks share ownership of the flag, so they can still read it after this object is
// gone.
RemoteConfig::~RemoteConfig() { *m_alive = false; }

std::string RemoteConfig::CachePath() const {
  // An empty path is the sign for "no cache" that LoadCache and WriteCache both test.
  if (m_cacheDir.empty()) return {};
  return (std::filesystem::path(m_cacheDir) / kCacheFile).string();
}

bool RemoteConfig::LoadCache() {
  std::string path = CachePath();
  if (path.empty()) return false;
  const std::optional<std::string> text = ReadFileText(path);
  if (!text) return false;  // no cache yet: the usual first launch
  nlohmann::json document = ParseObject(*text);
  if (document.is_null()) {
    LogWarning(kTag, "cached configuration " + path + " is not a JSON object; ignored");
    return false;
  }
  // Reached only with a valid object, so a failed load leaves m_values as it was.
  m_values = std::move(document);
  return true;
}

void RemoteConfig::Fetch(const std::string& url, double timeoutSeconds) {
  if (url.empty() || !m_http) {
    LogWarning(kTag, url.empty() ? "no configuration address set; keeping the earlier values"
                                 : "no network client; keeping the earlier values");
    // Still completes on the main loop, like an answer, so callers see one order of events.
    MainQueue::Post([this, alive = m_alive] {
      if (*alive) HandleAnswer(0, {});
    });
    return;
  }
  // The address is redacted before capture because it ends up in the log. The alive check must
  // stay ahead of any use of `this`.
  m_http->Get(url, timeoutSeconds, [this, alive = m_alive, where = Http::Redacted(url)](int status, std::string body) {
    if (!*alive) return;
    if (status == 0) LogWarning(kTag, "no answer from " + where + "; keeping the earlier values");
    HandleAnswer(status, body);
  });
}

void RemoteConfig::CompleteLocally(const nlohmann::json& document, int response) {
  // A good document skips the round trip through text. A non-object becomes an empty body, which
  // fails to parse, so even with response 200 it takes the failure path.
  if (response == 200 && document.is_object()) {
    Complete(response, document);
    return;
  }
  HandleAnswer(response, document.is_object() ? document.dump() : std::string());
}

void RemoteConfig::HandleAnswer(int status, const std::string& body) {
  // Only 200 is accepted; another success code such as 204 also keeps the earlier values.
  if (status == 200) {
    nlohmann::json document = ParseObject(body);
    if (!document.is_null()) {
      Complete(status, document);
      return;
    }
    LogWarning(kTag, "answer is not a JSON object; keeping the earlier values");
  } else if (status != 0) {
    LogWarning(kTag, "server answered " + std::to_string(status) + "; keeping the earlier values");
  }
  // The status can be 200 here, when the body was not an object, so handlers must judge success by
  // the first argument.
  if (m_completion) m_completion(false, false, status);
}

void RemoteConfig::Complete(int response, const nlohmann::json& document) {
  // The comparison goes by content: a different order of keys in the answer is no change, and the
  // cache is not rewritten.
  bool changed = document != m_values;
  if (changed) {
    m_values = document;
    WriteCache(document);
  }
  // Called last, so the handler already reads the new values.
  if (m_completion) m_completion(true, changed, response);
}

void RemoteConfig::WriteCache(const nlohmann::json& document) const {
  std::string path = CachePath();
  if (path.empty()) return;
  std::error_code error;
  // The error is not examined here: without the folder, the write below fails and logs.
  std::filesystem::create_directories(m_cacheDir, error);
  if (!WriteFileAtomically(path, document.dump(2))) LogWarning(kTag, "cannot write the configuration cache " + path);
}

// The pointer leads into m_values and is good only until the document is next replaced.
const nlohmann::json* RemoteConfig::Find(const std::string& key) const {
  auto found = m_values.find(key);
  return found != m_values.end() ? &*found : nullptr;
}

// A key holding null counts as present, though the typed getters return their default for it.
bool RemoteConfig::Has(const std::string& key) const { return Find(key) != nullptr; }

int RemoteConfig::GetInt(const std::string& key, int def) const {
  const nlohmann::json* value = Find(key);
  return value ? JsonAsInt(*value).value_or(def) : def;
}

float RemoteConfig::GetFloat(const std::string& key, float def) const {
  const nlohmann::json* value = Find(key);
  return value ? JsonAsFloat(*value).value_or(def) : def;
}

bool RemoteConfig::GetBool(const std::string& key, bool def) const {
  const nlohmann::json* value = Find(key);
  return value ? JsonAsBool(*value).value_or(def) : def;
}

std::string RemoteConfig::GetString(const std::string& key, const std::string& def) const {
  const nlohmann::json* value = Find(key);
  return value ? JsonAsString(*value).value_or(def) : def;
}

}  // namespace eng

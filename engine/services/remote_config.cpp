/*
 * Keeps one JSON object of configuration values, filled from a disk cache or a fetched answer and
 * read by key with a default. Text from either source passes the same size, depth and shape checks
 * before it replaces the whole object; a refused document leaves the earlier values in place. An
 * accepted answer that differs is also written to the cache on a background thread, at most one
 * write at a time. Completions run after the values are updated, so a callback already reads the
 * new ones.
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
#include "engine/services/settings.h"

namespace eng {
namespace {
constexpr const char* kTag = "remote";
constexpr const char* kCacheFile = "remote_config.json";

// Walks a document without building it, and stops at the first container nested deeper than
// the limit: the parser keeps its own stack, so no input depth can exhaust ours.
class DepthCheck : public nlohmann::json::json_sax_t {
 public:
  explicit DepthCheck(int maxDepth) : m_maxDepth(maxDepth) {}
  bool tooDeep = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The outermost container counts as level 1: with a limit of 2, "[[" passes and a third "[" sets
  // the flag. Returning false ends the parse, so no later container can reset the flag.
  bool Enter() {
    tooDeep = ++m_depth > m_maxDepth;
    return !tooDeep;
  }
  bool Leave() {
    --m_depth;
    return true;
  }
  int m_maxDepth;
  int m_depth = 0;
};

// Writes the whole file under a temporary name, syncs it and renames it over the old one, so a
// reader finds either the old document or the new one, never half of one.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one file system. The
  // name is fixed, so two writes to one path must not overlap.
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
            fsync(fileno(file)) == 0;
  // fclose stands first so that the file is closed even after a failed write; its own failure
  // counts too, as buffered data may be lost there.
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

// Clearing the flag turns callbacks still waiting in the main queue or the HTTP client into
// no-ops. The join is needed because destroying a joinable std::thread terminates the process.
RemoteConfig::~RemoteConfig() {
  *m_alive = false;
  WaitForCacheWrite();
}

// A null result means refusal, which is unambiguous because an accepted document is an object; the
// text "null" is refused too. The checks run from cheap to costly, and the tree is built only once
// the depth is known to be within the limit.
nlohmann::json RemoteConfig::ParseDocument(const std::string& text, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return nlohmann::json();
  };
  if (text.size() > kMaxDocumentBytes)
    return refuse("it is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(kMaxDocumentBytes));
  DepthCheck check(kMaxDepth);
  const bool wellFormed = nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, false);
  // Tested before wellFormed, because stopping at the depth limit also makes sax_parse return
  // false.
  if (check.tooDeep) return refuse("it nests deeper than " + std::to_string(kMaxDepth) + " levels");
  if (!wellFormed) return refuse("it is not JSON");
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return refuse("it is not a JSON object");
  return parsed;
}

double RemoteConfig::TimeoutSeconds(const Settings& settings) {
  // A missing or unreadable setting reads as 0 and so falls to the default, as do 121 and negative
  // numbers; 1 and 120 are accepted.
  const int seconds = settings.GetInt("remote_config_timeout_seconds", 0);
  return seconds >= 1 && seconds <= 120 ? double(seconds) : kDefaultTimeoutSeconds;
}

void RemoteConfig::WaitForCacheWrite() {
  if (m_cacheWriter.joinable()) m_cacheWriter.join();
}

std::string RemoteConfig::CachePath() const {
  // An empty directory turns the cache off: LoadCache then returns false and WriteCache does
  // nothing.
  if (m_cacheDir.empty()) return {};
  return (std::filesystem::path(m_cacheDir) / kCacheFile).string();
}

// Does not call the completion; the caller learns the outcome from the result alone. The size is
// checked before reading, so an oversized file never enters memory.
bool RemoteConfig::LoadCache() {
  std::string path = CachePath();
  if (path.empty()) return false;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return false;  // no cache yet: the usual first launch
  std::string why;
  nlohmann::json document;
  if (size > kMaxDocumentBytes) {
    why = "it is " + std::to_string(size) + " bytes";  // not read: an older build may have left a huge one
  } else if (const std::optional<std::string> text = ReadFileText(path)) {
    document = ParseDocument(*text, &why);
  } else {
    return false;
  }
  if (document.is_null()) {
    LogWarning(kTag, "cached configuration " + path + " is refused (" + why + "); ignored");
    return false;
  }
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
  // The flag is checked because the HTTP client may outlive this object. Status 0 is logged here,
  // where the address is known; HandleAnswer stays silent about it.
  m_http->Get(url, timeoutSeconds, [this, alive = m_alive, where = Http::Redacted(url)](int status, std::string body) {
    if (!*alive) return;
    if (status == 0) LogWarning(kTag, "no answer from " + where + "; keeping the earlier values");
    HandleAnswer(status, body);
  });
}

// Runs the completion before returning, unlike Fetch. An object with 200 goes straight to Complete
// without the text checks; a non-object becomes empty text, which ParseDocument refuses.
void RemoteConfig::CompleteLocally(const nlohmann::json& document, int response) {
  if (response == 200 && document.is_object()) {
    Complete(response, document);
    return;
  }
  HandleAnswer(response, document.is_object() ? document.dump() : std::string());
}

void RemoteConfig::CompleteLocally(int response, const std::string& body) { HandleAnswer(response, body); }

// The completion receives success, changed and status. A refused document gives (false, false,
// 200), so a status of 200 alone does not prove that the values were accepted.
void RemoteConfig::HandleAnswer(int status, const std::string& body) {
  if (status == 200) {
    std::string why;
    nlohmann::json document = ParseDocument(body, &why);
    if (!document.is_null()) {
      Complete(status, document);
      return;
    }
    LogWarning(kTag, "answer refused (" + why + "); keeping the earlier values");
  } else if (status != 0) {
    LogWarning(kTag, "server answered " + std::to_string(status) + "; keeping the earlier values");
  }
  if (m_completion) m_completion(false, false, status);
}

void RemoteConfig::Complete(int response, const nlohmann::json& document) {
  // The comparison is by value: key order and spacing do not matter, and 1 equals 1.0. An equal
  // document skips the disk write but still completes as a success. A differing one replaces
  // everything, so keys it lacks are gone.
  bool changed = document != m_values;
  if (changed) {
    m_values = document;
    WriteCache(document);
  }
  if (m_completion) m_completion(true, changed, response);
}

// Compact (its size is the answer's, give or take its spacing), and off the main thread: the
// write ends with a sync, which a phone's flash may take its time over.
void RemoteConfig::WriteCache(const nlohmann::json& document) {
  std::string path = CachePath();
  if (path.empty()) return;
  // With the replace handler, invalid UTF-8 becomes replacement characters instead of making dump
  // throw.
  std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The closure owns copies of all it needs and never touches this object, so the values may
  // change while it runs. A failure to create the directory shows up as a failed write.
  auto write = [dir = m_cacheDir, path, text = std::move(text)] {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!WriteFileAtomically(path, text))
      MainQueue::Post([path] { LogWarning(kTag, "cannot write the configuration cache " + path); });
  };
  // Assigning to a joinable std::thread would terminate the process. Waiting also keeps the writes
  // in order and off each other's temporary file, though the caller blocks until the earlier one
  // ends.
  WaitForCacheWrite();
#ifndef __EMSCRIPTEN__
  m_cacheWriter = std::thread(std::move(write));
#else
  write();
#endif
}

// Also works before any document is loaded, since find on a non-object returns end(). The pointer
// is good only until m_values is next replaced.
const nlohmann::json* RemoteConfig::Find(const std::string& key) const {
  auto found = m_values.find(key);
  return found != m_values.end() ? &*found : nullptr;
}

// True even for a key whose value is null, although the getters then return their default.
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

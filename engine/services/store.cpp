#include "engine/services/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "engine/core/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "store";

// The value column has no declared type, so SQLite keeps each value's own storage class
// (INTEGER, REAL or TEXT): that class is the value's type.
constexpr const char* kCreateSchema = "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

// The syncer copies the log into the file once it holds this many pages (about 800 KB), so
// the log stays small without the game thread ever running a checkpoint.
[[maybe_unused]] constexpr int kCheckpointFrames = 200;

#ifndef __EMSCRIPTEN__
constexpr const char* kGameSynchronous = "PRAGMA synchronous=OFF";
#else
// No syncer in the browser (no threads, and its files are in memory until the commit hook
// copies them): SQLite checkpoints by itself there.
constexpr const char* kGameSynchronous = "PRAGMA synchronous=NORMAL";
#endif

bool IsDamageCode(int code) {
  // Extended codes keep the primary code in the low byte: 267 is 11 + 256, and the mask brings it
  // back to SQLITE_CORRUPT (11).
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement and hands back the text of its first row's first column ("" when none).
int QueryText(sqlite3* db, const char* sql, std::string& firstRow) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement);
  firstRow.clear();
  if (rc == SQLITE_ROW) {
    // The text belongs to the statement and must be copied before sqlite3_finalize.
    const unsigned char* text = sqlite3_column_text(statement, 0);
    if (text) firstRow = reinterpret_cast<const char*>(text);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return rc;
}

// Returns SQLITE_OK only if the rows were read to the end. After a failure midway `rows` holds
// those read so far, so callers must check the code before relying on it.
int QueryAllText(sqlite3* db, const char* sql, int column, std::vector<std::string>& rows) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rows.clear();
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ReadText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  // The byte count is asked for after the text, so that it measures the UTF-8 form. Using it keeps
  // zero bytes inside a value.
  int bytes = sqlite3_column_bytes(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(bytes)) : std::string();
}

// SQLite's message for a code, with the system's reason when it has one ("unable to open
// database file: Permission denied").
std::string Describe(sqlite3* db, int code) {
  std::string text = sqlite3_errstr(code);
  int system = db ? sqlite3_system_errno(db) : 0;
  if (system != 0) text += std::string(": ") + std::strerror(system);
  return text;
}

// "file:" URI of a path, so that characters such as '?' or '%' in a folder name stay the path's.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += char(c);
    }
  }
  return uri;
}

}  // namespace

// Syncs the write-ahead log after each commit, off the game thread, and checkpoints it when it
// has grown. The browser has no threads and no disk to wait for: there it does nothing.
class LogSyncer {
 public:
#ifndef __EMSCRIPTEN__
  explicit LogSyncer(std::string dbPath) : m_dbPath(std::move(dbPath)), m_thread([this] { Run(); }) {}
  ~LogSyncer() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  // The game thread, right after a commit; `walFrames` is the log's length in pages.
  void Committed(int walFrames) {
    {
      std::lock_guard lock(m_mutex);
      ++m_commits;
      m_walFrames = walFrames;
    }
    m_wake.notify_one();
  }
  void WaitForSync() {
    std::unique_lock lock(m_mutex);
    m_synced.wait(lock, [&] { return m_syncedCommits == m_commits; });
  }

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_commits != m_syncedCommits; });
      if (m_commits == m_syncedCommits) break;  // stopping, nothing left to sync
      const uint64_t target = m_commits;
      const int frames = m_walFrames;
      lock.unlock();
      SyncLog();
      if (frames >= kCheckpointFrames) Checkpoint();
      lock.lock();
      m_syncedCommits = target;
      m_synced.notify_all();
    }
    lock.unlock();
    if (m_walFd >= 0) close(m_walFd);
    if (m_checkpointer) sqlite3_close_v2(m_checkpointer);
  }
  void SyncLog() {
    // The log keeps its inode while the store is open (a checkpoint rewinds it, never replaces
    // it), so one descriptor serves every sync.
    if (m_walFd < 0) m_walFd = open((m_dbPath + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (m_walFd >= 0) fdatasync(m_walFd);
  }
  void Checkpoint() {
    if (!m_checkpointer &&
        sqlite3_open_v2(m_dbPath.c_str(), &m_checkpointer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(m_checkpointer);
      m_checkpointer = nullptr;
      return;
    }
    // A connection takes the file's journal mode at its first read; until then a checkpoint
    // would find no log to copy.
    if (!m_walOpened) {
      std::string mode;
      m_walOpened = QueryText(m_checkpointer, "PRAGMA journal_mode", mode) == SQLITE_OK && mode == "wal";
      if (!m_walOpened) return;
    }
    // Passive: copies what no reader needs and never waits for the game's connection.
    sqlite3_wal_checkpoint_v2(m_checkpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  std::string m_dbPath;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_synced;
  uint64_t m_commits = 0;
  uint64_t m_syncedCommits = 0;
  int m_walFrames = 0;
  bool m_stop = false;
  int m_walFd = -1;
  sqlite3* m_checkpointer = nullptr;
  bool m_walOpened = false;
  std::thread m_thread;
#else
  explicit LogSyncer(std::string) {}
  void Committed(int) {}
  void WaitForSync() {}
#endif
};

KeyValueStore::KeyValueStore() = default;

KeyValueStore::~KeyValueStore() { Close(); }

bool KeyValueStore::Open(const std::string& path) {
  ENG_ASSERT(!path.empty(), "pass the store file's path (e.g. <data dir>/store.db)");
  Close();
  m_path = path;
  return OpenFile(/*keepMemory=*/false);
}

void KeyValueStore::Close() {
  FinalizeStatements();
  CloseDb();
  m_values.clear();
  m_unsaved.clear();
  m_saving = Saving::Saved;
  m_problem.clear();
}

// Opens m_path for writing. keepMemory: a retry of a store already running from memory, whose
// rows already hold the file's (read at start without writing) or there was no file; what
// this run changed is then written on top.
bool KeyValueStore::OpenFile(bool keepMemory) {
  std::error_code error;
  fs::path parent = fs::path(m_path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, error);
  const bool existed = fs::exists(m_path, error);

  std::string reason;
  Health health = OpenAndCheck(reason);
  if (health == Health::Damaged) {
    CloseDb();
    std::string keptAs = SetAside(reason);
    if (keptAs.empty()) {
      NoteFailure(Saving::NotKept, "cannot use " + m_path + " (" + reason + ")");
      return false;
    }
    LogWarning(kTag, m_path + " is damaged (" + reason + "); kept as " + keptAs + ", starting a fresh store");
    m_values.clear();
    health = OpenAndCheck(reason);
    keepMemory = true;  // nothing to read from the fresh file
  }
  std::unordered_map<std::string, Value> rows;
  if (health == Health::Good && PrepareStatements() && (keepMemory || LoadRows(rows))) {
    if (!keepMemory) m_values = std::move(rows);
    m_syncer = std::make_unique<LogSyncer>(m_path);
#ifndef __EMSCRIPTEN__
    // Replaces SQLite's own checkpoints on this connection: the syncer runs them.
    sqlite3_wal_hook(
        m_db,
        [](void* syncer, sqlite3*, const char*, int frames) {
          static_cast<LogSyncer*>(syncer)->Committed(frames);
          return SQLITE_OK;
        },
        m_syncer.get());
#endif
    if (!m_unsaved.empty()) return WriteUnsaved();
    NoteSaved();
    return true;
  }
  if (health == Health::Good) {
    health = Health::Unavailable;
    reason = sqlite3_errmsg(m_db);
  }
  FinalizeStatements();
  CloseDb();
  if (keepMemory || !existed) {
    // Nothing on the disk to lose: keep trying to create or reopen the file.
    NoteFailure(Saving::Retrying, "cannot open " + m_path + " (" + reason + ")");
    return false;
  }
  // The file is there but cannot be written: read it without writing, so the player goes on
  // from where they were, and write it once it opens. A file that cannot even be read is left
  // exactly as it is and this run is not kept.
  std::string readReason;
  if (ReadWithoutWriting(readReason) == Health::Good) {
    NoteFailure(Saving::Retrying, "cannot write " + m_path + " (" + reason + ")");
    return false;
  }
  NoteFailure(Saving::NotKept, "cannot open " + m_path + " (" + reason + ")");
  return false;
}

// Opens m_path read-write and decides whether it is a healthy store of ours. Only SQLite's
// own verdict (corrupt, not a database) or a schema that is not ours counts as damage: rights,
// locks, a full disk or a folder in the way are not.
KeyValueStore::Health KeyValueStore::OpenAndCheck(std::string& reason) {
  std::error_code error;
  auto fail = [&](int code, const std::string& what) {
    reason = what + ": " + Describe(m_db, code);
    return IsDamageCode(code) ? Health::Damaged : Health::Unavailable;
  };
  if (fs::is_directory(m_path, error)) {
    reason = "a folder stands in its place";
    return Health::Unavailable;
  }

  int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open failed");
  sqlite3_extended_result_codes(m_db, 1);
  sqlite3_busy_timeout(m_db, 500);
  if (sqlite3_db_readonly(m_db, "main") == 1) {
    reason = "the file is read-only";
    return Health::Unavailable;
  }

  // Read-only checks first, so a file set aside is kept exactly as it was found.
  std::string text;
  rc = QueryText(m_db, "PRAGMA integrity_check", text);
  if (rc != SQLITE_OK) return fail(rc, "unreadable as a database");
  if (text != "ok") return fail(SQLITE_CORRUPT, "integrity check says " + text);

  std::vector<std::string> tables;
  rc = QueryAllText(m_db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", 0, tables);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
  if (!tables.empty()) {
    std::vector<std::string> columns;
    if (tables.size() == 1 && tables[0] == "kv") QueryAllText(m_db, "PRAGMA table_info(kv)", 1, columns);
    if (columns != std::vector<std::string>{"key", "value"}) return fail(SQLITE_CORRUPT, "unexpected schema");
  }

  rc = QueryText(m_db, "PRAGMA journal_mode=WAL", text);
  if (rc != SQLITE_OK) return fail(rc, "cannot switch to the write-ahead log");
  if (text != "wal") {
    reason = "write-ahead log unavailable";
    return Health::Unavailable;
  }
  // Commits do not wait for the disk; the syncer does (see the header). NORMAL would still
  // sync the log's header on this thread each time the log starts over after a checkpoint,
  // so this connection syncs nothing and the syncer does all of it: the log after each
  // commit, and log and file around each checkpoint (which it runs on its own connection).
  rc = QueryText(m_db, kGameSynchronous, text);
  if (rc != SQLITE_OK) return fail(rc, "cannot set synchronous mode");
  if (tables.empty()) {
    rc = sqlite3_exec(m_db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot create the schema");
  }
  return Health::Good;
}

// Loads the rows of a file that cannot be opened for writing (a full disk that cannot take
// the shared-memory file, a read-only folder or file), opening it as immutable: nothing is
// created or changed next to it. Only when no write-ahead log holds commits beside it, as
// such a log would be passed over.
KeyValueStore::Health KeyValueStore::ReadWithoutWriting(std::string& reason) {
  std::error_code error;
  const std::string wal = m_path + "-wal";
  if (fs::is_regular_file(wal, error) && fs::file_size(wal, error) > 0) {
    reason = "its write-ahead log cannot be read without writing";
    return Health::Unavailable;
  }
  int rc = sqlite3_open_v2((FileUri(m_path) + "?immutable=1").c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  std::string text;
  std::vector<std::string> columns;
  if (rc == SQLITE_OK) rc = QueryText(m_db, "PRAGMA integrity_check", text);
  if (rc == SQLITE_OK && text != "ok") rc = SQLITE_CORRUPT;
  if (rc == SQLITE_OK) rc = QueryAllText(m_db, "PRAGMA table_info(kv)", 1, columns);
  std::unordered_map<std::string, Value> rows;
  if (rc == SQLITE_OK && !columns.empty() && columns != std::vector<std::string>{"key", "value"}) rc = SQLITE_CORRUPT;
  if (rc == SQLITE_OK && !columns.empty() && !LoadRows(rows)) rc = SQLITE_IOERR;
  reason = rc == SQLITE_OK ? "" : Describe(m_db, rc);
  CloseDb();
  if (rc != SQLITE_OK) return IsDamageCode(rc) ? Health::Damaged : Health::Unavailable;
  m_values = std::move(rows);
  return Health::Good;
}

bool KeyValueStore::PrepareStatements() {
  auto prepare = [&](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  return prepare(
             "INSERT INTO kv (key, value) VALUES (?1, ?2) "
             "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
             &m_set) &&
         prepare("DELETE FROM kv WHERE key = ?1", &m_delete);
}

void KeyValueStore::FinalizeStatements() {
  for (sqlite3_stmt** statement : {&m_set, &m_delete}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
}

void KeyValueStore::CloseDb() {
  // The last commits are synced before the connection goes (closing checkpoints the log).
  if (m_db && m_syncer) {
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    // Closing checkpoints the log into the file and deletes it: that one syncs here.
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  m_syncer.reset();
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Renames the damaged file (and its write-ahead log, which must never be replayed into the
// fresh store) to the first free "<path>.corrupt-<n>".
std::string KeyValueStore::SetAside(std::string& reason) {
  std::error_code error;
  std::string target;
  for (int n = 1;; ++n) {
    target = m_path + ".corrupt-" + std::to_string(n);
    if (!fs::exists(target, error)) break;
  }
  fs::rename(m_path, target, error);
  if (error) {
    reason += "; cannot move it aside: " + error.message();
    return {};
  }
  fs::rename(m_path + "-wal", target + "-wal", error);
  fs::remove(m_path + "-shm", error);
  return target;
}

// Used both before and after a statement runs. Resetting ends the read or write it holds open, and
// clearing is a separate step because sqlite3_reset keeps the bindings.
sqlite3_stmt* KeyValueStore::Reset(sqlite3_stmt* statement) const {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return statement;
}

bool KeyValueStore::Has(const std::string& key) const { return m_values.count(key) != 0; }

// Answers from memory with a copy, so the result stays valid after a later Set or Delete.
std::optional<KeyValueStore::Value> KeyValueStore::Get(const std::string& key) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

// Every row of the open file; false when the table cannot be read.
bool KeyValueStore::LoadRows(std::unordered_map<std::string, Value>& rows) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_db, "SELECT key, value FROM kv", -1, &statement, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::string key = ReadText(statement, 0);
    switch (sqlite3_column_type(statement, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 wide = sqlite3_column_int64(statement, 1);
        if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max())
          rows.emplace(std::move(key), Value(int32_t(wide)));
        break;
      }
      case SQLITE_FLOAT:
        rows.emplace(std::move(key), Value(float(sqlite3_column_double(statement, 1))));
        break;
      case SQLITE_TEXT:
        rows.emplace(std::move(key), Value(ReadText(statement, 1)));
        break;
      default:
        break;  // a blob was not written by us: treat as absent
    }
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

int32_t KeyValueStore::GetInt(const std::string& key, int32_t def) const {
  auto it = m_values.find(key);
  auto* typed = it != m_values.end() ? std::get_if<int32_t>(&it->second) : nullptr;
  return typed ? *typed : def;
}

float KeyValueStore::GetFloat(const std::string& key, float def) const {
  auto it = m_values.find(key);
  auto* typed = it != m_values.end() ? std::get_if<float>(&it->second) : nullptr;
  return typed ? *typed : def;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  auto it = m_values.find(key);
  auto* typed = it != m_values.end() ? std::get_if<std::string>(&it->second) : nullptr;
  return typed ? *typed : def;
}

bool KeyValueStore::Set(const std::string& key, const Value& value) {
  if (auto* number = std::get_if<float>(&value); number && std::isnan(*number)) {
    LogWarning(kTag, "refused to store NaN under \"" + key + "\"");
    return false;
  }
  Accept(key, value);
  return true;
}

bool KeyValueStore::Delete(const std::string& key) {
  if (!m_values.count(key)) return false;
  Accept(key, std::nullopt);
  return true;
}

// The change is the store's from now on, whatever the disk says; the file gets it now or at
// a later write or retry.
void KeyValueStore::Accept(const std::string& key, const std::optional<Value>& value) {
  if (value)
    m_values.insert_or_assign(key, *value);
  else
    m_values.erase(key);
  m_unsaved.insert_or_assign(key, value);
  if (m_db) WriteUnsaved();
  if (m_observer) m_observer(key, value);
}

int KeyValueStore::WriteOne(const std::string& key, const std::optional<Value>& value) {
  sqlite3_stmt* statement = Reset(value ? m_set : m_delete);
  sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_STATIC);
  if (value) {
    if (auto* i = std::get_if<int32_t>(&*value)) sqlite3_bind_int(statement, 2, *i);
    if (auto* f = std::get_if<float>(&*value)) sqlite3_bind_double(statement, 2, double(*f));
    if (auto* s = std::get_if<std::string>(&*value))
      sqlite3_bind_text(statement, 2, s->data(), int(s->size()), SQLITE_STATIC);
  }
  int rc = sqlite3_step(statement);
  Reset(statement);
  return rc;
}

// Commits every unsaved change in one transaction (a single change is its own). On failure
// nothing of it is in the file and all of it stays unsaved.
bool KeyValueStore::WriteUnsaved() {
  if (m_unsaved.empty()) return true;
  const bool several = m_unsaved.size() > 1;
  int rc = several ? sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
  if (rc == SQLITE_OK) {
    for (const auto& [key, value] : m_unsaved)
      if ((rc = WriteOne(key, value)) != SQLITE_DONE) break;
    if (rc == SQLITE_DONE) rc = several ? sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) : SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    std::string why = Describe(m_db, rc);
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    NoteFailure(Saving::Retrying, "cannot write " + m_path + " (" + why + ")");
    return false;
  }
  m_unsaved.clear();
  if (s_commitHook) s_commitHook();
  NoteSaved();
  return true;
}

void KeyValueStore::Retry() {
  if (m_saving != Saving::Retrying) return;
  if (!m_db) {
    OpenFile(/*keepMemory=*/true);
    return;
  }
  WriteUnsaved();
}

void KeyValueStore::WaitForSync() {
  if (m_syncer) m_syncer->WaitForSync();
}

// One log line when saving stops, not one per refused write.
void KeyValueStore::NoteFailure(Saving state, const std::string& problem) {
  if (m_saving != state) {
    if (state == Saving::NotKept)
      LogError(kTag, problem + "; it is left as it is and progress is not kept this run");
    else
      LogWarning(kTag, problem + "; progress is kept in memory and written as soon as the disk allows");
  }
  m_saving = state;
  m_problem = problem;
}

void KeyValueStore::NoteSaved() {
  if (m_saving == Saving::Retrying) LogInfo(kTag, m_path + " is written again; nothing was lost");
  m_saving = Saving::Saved;
  m_problem.clear();
}

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(m_values.size());
  for (const auto& entry : m_values) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace eng

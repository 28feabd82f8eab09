/*
 * Stores typed values by key in one SQLite table and answers reads from a copy in memory,
 * m_values. Open checks the file, moves a damaged one aside and retries once, then prepares the
 * statements and loads every readable row. Set and Delete change the database first and touch
 * m_values, the commit hook and the observer only after success, so the copy does not run ahead of
 * the disk. While the store is closed, writes return false and the typed getters give their
 * defaults.
 */
#include "engine/services/store.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr const char* kTag = "store";

// The value column has no declared type, so SQLite keeps each value's own storage class
// (INTEGER, REAL or TEXT): that class is the value's type.
constexpr const char* kCreateSchema = "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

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

}  // namespace

KeyValueStore::~KeyValueStore() { Close(); }

bool KeyValueStore::Open(const std::string& path) {
  ENG_ASSERT(!path.empty(), "pass the store file's path (e.g. <data dir>/store.db)");
  // Allows Open on a store that is already open: its statements, connection and values are
  // released before m_path changes.
  Close();
  m_path = path;
  std::error_code error;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A failure here is not reported by itself; it shows when SQLite cannot open the file.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);

  std::string reason;
  Health health = OpenAndCheck(reason);
  if (health == Health::Damaged) {
    // The connection has to let go of the file before SetAside renames it.
    CloseDb();
    std::string keptAs = SetAside(reason);
    if (!keptAs.empty()) {
      LogWarning(kTag, path + " is damaged (" + reason + "); kept as " + keptAs + ", starting a fresh store");
      // This is the only retry. If the fresh file is not Good either, the code below gives up
      // instead of looping.
      health = OpenAndCheck(reason);
    } else {
      health = Health::Unavailable;
    }
  }
  // The statements come first because LoadValues reads each row through m_get.
  if (health == Health::Good && (!PrepareStatements() || !LoadValues())) {
    health = Health::Unavailable;
    // The message belongs to the connection, so it is fetched before Close below.
    reason = sqlite3_errmsg(m_db);
  }
  if (health != Health::Good) {
    LogError(kTag, "cannot open the store at " + path + " (" + reason + "); progress is not kept this run");
    Close();
    return false;
  }
  return true;
}

// Statements are finalized before the connection closes; sqlite3_close_v2 would otherwise keep it
// half alive until the last of them is gone.
void KeyValueStore::Close() {
  m_values.clear();
  FinalizeStatements();
  CloseDb();
}

// Opens m_path and decides whether it is a healthy store of ours. A busy or full disk is not
// damage: such a file is left where it is.
KeyValueStore::Health KeyValueStore::OpenAndCheck(std::string& reason) {
  std::error_code error;
  // Must be asked before opening, because SQLITE_OPEN_CREATE may create the file.
  bool existed = std::filesystem::exists(m_path, error);
  auto fail = [&](int code, const std::string& what) {
    reason = what + ": " + sqlite3_errstr(code);
    // "Cannot open" counts as damage only when something already stood at the path. For a new file
    // it means the place is unusable, and there is nothing to move aside.
    bool damaged = IsDamageCode(code) || (existed && (code & 0xff) == SQLITE_CANTOPEN);
    return damaged ? Health::Damaged : Health::Unavailable;
  };

  // SQLite usually hands back a connection even when opening fails, so m_db still needs CloseDb
  // after an error; Open does that on both failure routes.
  int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open failed");
  sqlite3_extended_result_codes(m_db, 1);
  // Waits up to 2000 ms for another connection's lock before reporting busy.
  sqlite3_busy_timeout(m_db, 2000);

  // Read-only checks first, so a file set aside is kept exactly as it was found.
  std::string text;
  // Opening reads nothing from the file yet, so a file that is no database is first noticed here.
  // A healthy one gives the single row "ok"; otherwise the first row describes a problem.
  rc = QueryText(m_db, "PRAGMA integrity_check", text);
  if (rc != SQLITE_OK) return fail(rc, "unreadable as a database");
  if (text != "ok") return fail(SQLITE_CORRUPT, "integrity check says " + text);

  std::vector<std::string> tables;
  rc = QueryAllText(m_db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", 0, tables);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
  // No tables means a new file, which gets its schema at the end. Anything else must hold exactly
  // the table kv; a second table of any name is taken as a foreign schema.
  if (!tables.empty()) {
    std::vector<std::string> columns;
    // `columns` stays empty when the table does not match, so the comparison below covers both a
    // wrong table and wrong columns. Column 1 of table_info is the column's name.
    if (tables.size() == 1 && tables[0] == "kv") QueryAllText(m_db, "PRAGMA table_info(kv)", 1, columns);
    if (columns != std::vector<std::string>{"key", "value"}) return fail(SQLITE_CORRUPT, "unexpected schema");
  }

  rc = QueryText(m_db, "PRAGMA journal_mode=WAL", text);
  if (rc != SQLITE_OK) return fail(rc, "cannot switch to the write-ahead log");
  if (text != "wal") return fail(SQLITE_CANTOPEN, "write-ahead log unavailable");
  // Every commit is synced to the disk before Set returns: progress survives a killed process
  // and a power cut alike. A sync costs about 0.2 ms on an idle disk; writes happen at game
  // events, never every frame.
  rc = QueryText(m_db, "PRAGMA synchronous=FULL", text);
  if (rc != SQLITE_OK) return fail(rc, "cannot set synchronous mode");
  if (tables.empty()) {
    rc = sqlite3_exec(m_db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot create the schema");
  }
  return Health::Good;
}

bool KeyValueStore::PrepareStatements() {
  auto prepare = [&](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
  };
  // The chain stops at the first failure and leaves the later statements null. FinalizeStatements
  // copes with that, since finalizing null does nothing.
  return prepare("SELECT value FROM kv WHERE key = ?1", &m_get) &&
         prepare(
             "INSERT INTO kv (key, value) VALUES (?1, ?2) "
             "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
             &m_set) &&
         prepare("DELETE FROM kv WHERE key = ?1", &m_delete) && prepare("SELECT key FROM kv ORDER BY key", &m_keys);
}

void KeyValueStore::FinalizeStatements() {
  for (sqlite3_stmt** statement : {&m_get, &m_set, &m_delete, &m_keys}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
}

void KeyValueStore::CloseDb() {
  // The null test and the reset below make repeated calls harmless, as when Open fails and Close
  // follows.
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Renames the damaged file (and its write-ahead log, which must never be replayed into the
// fresh store) to the first free "<path>.corrupt-<n>".
std::string KeyValueStore::SetAside(std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::string target;
  for (int n = 1;; ++n) {
    target = m_path + ".corrupt-" + std::to_string(n);
    // Earlier kept files are not overwritten: with ".corrupt-1" present, the next one becomes
    // ".corrupt-2".
    if (!fs::exists(target, error)) break;
  }
  // The main file moves first. If that fails, its companions stay beside it and the empty result
  // tells Open to give up.
  fs::rename(m_path, target, error);
  if (error) {
    reason += "; cannot move it aside: " + error.message();
    return {};
  }
  // The log takes the matching name, so SQLite still finds it beside the kept file. Often there is
  // none, and that error is ignored. The "-shm" file is only an index that SQLite rebuilds from
  // the log.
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

bool KeyValueStore::Has(const std::string& key) const { return Get(key).has_value(); }

// Answers from memory with a copy, so the result stays valid after a later Set or Delete.
std::optional<KeyValueStore::Value> KeyValueStore::Get(const std::string& key) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

// Every row into m_values; false when the table cannot be read.
bool KeyValueStore::LoadValues() {
  m_values.clear();
  std::vector<std::string> keys;
  // All the keys are collected before the first row is read. Rows that ReadRow cannot turn into a
  // value are left out without failing the load.
  if (QueryAllText(m_db, "SELECT key FROM kv", 0, keys) != SQLITE_OK) return false;
  for (const std::string& key : keys)
    if (std::optional<Value> value = ReadRow(key)) m_values.emplace(key, std::move(*value));
  return true;
}

std::optional<KeyValueStore::Value> KeyValueStore::ReadRow(const std::string& key) const {
  if (!m_db) return std::nullopt;
  sqlite3_stmt* statement = Reset(m_get);
  // SQLITE_STATIC makes no copy, so the key must stay in place until the Reset at the end drops
  // the binding.
  sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_STATIC);
  std::optional<Value> result;
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    switch (sqlite3_column_type(statement, 0)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 wide = sqlite3_column_int64(statement, 0);
        // An integer such as 3000000000 leaves the result empty and reads as absent instead of
        // wrapping.
        if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max())
          result = Value(int32_t(wide));
        break;
      }
      case SQLITE_FLOAT:
        // Set widens a float to double, so narrowing it back restores the same value.
        result = Value(float(sqlite3_column_double(statement, 0)));
        break;
      case SQLITE_TEXT:
        result = Value(ReadText(statement, 0));
        break;
      default:
        break;  // a blob was not written by us: treat as absent
    }
  } else if (rc != SQLITE_DONE) {
    LogWarning(kTag, "read of \"" + key + "\" failed: " + sqlite3_errmsg(m_db));
  }
  Reset(statement);
  return result;
}

// Types are matched strictly: a key stored as the float 2.0 gives the default here, not 2.
int32_t KeyValueStore::GetInt(const std::string& key, int32_t def) const {
  auto value = Get(key);
  auto* typed = value ? std::get_if<int32_t>(&*value) : nullptr;
  return typed ? *typed : def;
}

float KeyValueStore::GetFloat(const std::string& key, float def) const {
  auto value = Get(key);
  auto* typed = value ? std::get_if<float>(&*value) : nullptr;
  return typed ? *typed : def;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
  auto value = Get(key);
  auto* typed = value ? std::get_if<std::string>(&*value) : nullptr;
  return typed ? *typed : def;
}

bool KeyValueStore::Set(const std::string& key, const Value& value) {
  if (!m_db) return false;
  // SQLite turns a bound NaN into NULL, which the NOT NULL column would reject; refusing it first
  // gives a clearer message.
  if (auto* number = std::get_if<float>(&value); number && std::isnan(*number)) {
    LogWarning(kTag, "refused to store NaN under \"" + key + "\"");
    return false;
  }
  sqlite3_stmt* statement = Reset(m_set);
  sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_STATIC);
  if (auto* i = std::get_if<int32_t>(&value)) sqlite3_bind_int(statement, 2, *i);
  if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(statement, 2, double(*f));
  if (auto* s = std::get_if<std::string>(&value))
    sqlite3_bind_text(statement, 2, s->data(), int(s->size()), SQLITE_STATIC);
  // Outside an explicit transaction the statement is its own transaction: committed (written to
  // the write-ahead log) when step returns DONE.
  int rc = sqlite3_step(statement);
  // Runs before the result is tested, so a failed write also releases the statement and the
  // borrowed strings.
  Reset(statement);
  if (rc != SQLITE_DONE) {
    LogWarning(kTag, "write of \"" + key + "\" failed: " + sqlite3_errmsg(m_db));
    return false;
  }
  // The copy is updated before the callbacks, so an observer that reads the key back gets the new
  // value.
  m_values.insert_or_assign(key, value);
  if (s_commitHook) s_commitHook();
  if (m_observer) m_observer(key, value);
  return true;
}

bool KeyValueStore::Delete(const std::string& key) {
  if (!m_db) return false;
  sqlite3_stmt* statement = Reset(m_delete);
  sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(statement);
  Reset(statement);
  if (rc != SQLITE_DONE) {
    LogWarning(kTag, "deletion of \"" + key + "\" failed: " + sqlite3_errmsg(m_db));
    return false;
  }
  // No row changed means the key was not stored: the result is false and neither callback runs.
  if (sqlite3_changes(m_db) == 0) return false;
  m_values.erase(key);
  if (s_commitHook) s_commitHook();
  // An empty value tells the observer that the key was deleted.
  if (m_observer) m_observer(key, std::nullopt);
  return true;
}

// Reads the table, not m_values, and returns the keys in byte order, so "Zeta" comes before
// "apple". A closed store has none.
std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> keys;
  if (!m_db) return keys;
  sqlite3_stmt* statement = Reset(m_keys);
  while (sqlite3_step(statement) == SQLITE_ROW) keys.push_back(ReadText(statement, 0));
  Reset(statement);
  return keys;
}

}  // namespace eng

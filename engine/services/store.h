// The persisted key/value store of the player's progress: one SQLite file in the data folder.
// The app opens one instance at start-up and keeps it until exit; the game reaches it through
// its progress class. Every Set/Delete is a committed transaction, its log synced to the disk
// (synchronous FULL), before it returns: neither a killed process nor a power cut loses a
// write that returned. Reads come from a copy of the rows in memory, taken at Open and kept by
// the writes: the file is this instance's alone while it is open. A damaged file is moved aside
// and a fresh store starts instead. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class KeyValueStore {
 public:
  // One type per key; a write of another type replaces the value and its type.
  using Value = std::variant<int32_t, float, std::string>;
  // Called after each committed write (with the value) or deletion (with nullopt).
  using Observer = std::function<void(const std::string& key, const std::optional<Value>& valueOrDeleted)>;

  KeyValueStore() = default;
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens or creates the store file (and its folders). A file that is not a healthy store of
  // ours is renamed to "<path>.corrupt-<n>" and a fresh one is created. False only when no
  // store can be opened at all (then reads give defaults and writes fail).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  const std::string& Path() const { return m_path; }

  bool Has(const std::string& key) const;
  std::optional<Value> Get(const std::string& key) const;
  // The default when the key is absent or holds another type.
  int32_t GetInt(const std::string& key, int32_t def) const;
  float GetFloat(const std::string& key, float def) const;
  std::string GetString(const std::string& key, const std::string& def) const;

  // True once the value is committed. A float NaN is refused (SQLite cannot keep it).
  bool Set(const std::string& key, const Value& value);
  bool Set(const std::string& key, int32_t value) { return Set(key, Value(value)); }
  bool Set(const std::string& key, float value) { return Set(key, Value(value)); }
  bool Set(const std::string& key, std::string value) { return Set(key, Value(std::move(value))); }
  bool Set(const std::string& key, const char* value) { return Set(key, Value(std::string(value))); }
  // True when the key existed and its deletion is committed; the observer hears only real deletions.
  bool Delete(const std::string& key);
  // Every key, in byte order.
  std::vector<std::string> Keys() const;

  void SetObserver(Observer observer) { m_observer = std::move(observer); }
  // Called after every committed write or deletion of any store, before its observer: the
  // browser build writes its in-memory file system back to IndexedDB there.
  static void SetCommitHook(std::function<void()> hook) { s_commitHook = std::move(hook); }

 private:
  enum class Health { Good, Damaged, Unavailable };
  Health OpenAndCheck(std::string& reason);
  bool PrepareStatements();
  void FinalizeStatements();
  void CloseDb();
  std::string SetAside(std::string& reason);  // the new name, or empty on failure
  sqlite3_stmt* Reset(sqlite3_stmt* statement) const;
  bool LoadValues();
  std::optional<Value> ReadRow(const std::string& key) const;

  std::string m_path;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_get = nullptr;
  sqlite3_stmt* m_set = nullptr;
  sqlite3_stmt* m_delete = nullptr;
  sqlite3_stmt* m_keys = nullptr;
  Observer m_observer;
  std::unordered_map<std::string, Value> m_values;  // every committed row
  static inline std::function<void()> s_commitHook;
};

}  // namespace eng

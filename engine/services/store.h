// The persisted key/value store of the player's progress: one SQLite file in the data folder.
// The app opens one instance at start-up and keeps it until exit; the game reaches it through
// its progress class. Main thread only (its log syncer is its own business).
//
// Durability, chosen on purpose: the file is in WAL mode and a Set commits to the
// write-ahead log before it returns without waiting for the disk (as synchronous=NORMAL
// does; the game's connection syncs nothing at all, so that not even a log restart after a
// checkpoint syncs on this thread). A killed or crashed process loses nothing that returned:
// the kernel has the bytes. A worker thread syncs the log right after each commit and runs
// the checkpoints (syncing log and file around each), so a power cut loses at most the last
// few milliseconds of writes and never damages the file. The game thread never waits for a
// flush, which on a phone's flash can take tens of milliseconds.
//
// Reads come from memory: a copy of the rows taken at Open and kept by every write. That copy
// is the truth while the process runs. When the disk refuses a write (full, read-only) the
// value is kept in memory, the write is retried on the next write and on every Retry(), and
// lands as soon as the disk allows. A store that cannot be opened at all (rights, locks, a
// missing or read-only folder) is left untouched and the game runs from memory; only a file
// SQLite calls corrupt or not a database is moved aside for a fresh one.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class LogSyncer;

class KeyValueStore {
 public:
  // One type per key; a write of another type replaces the value and its type.
  using Value = std::variant<int32_t, float, std::string>;
  // Called after each accepted write (with the value) or deletion (with nullopt).
  using Observer = std::function<void(const std::string& key, const std::optional<Value>& valueOrDeleted)>;

  // Whether what the game holds is on the disk.
  enum class Saving {
    Saved,     // every accepted change is committed
    Retrying,  // the disk refuses writes (or the file cannot be opened yet); kept in memory, retried
    NotKept,   // an existing file could not be read: left untouched, nothing is written this run
  };

  KeyValueStore();
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens or creates the store file (and its folders). A file SQLite finds corrupt or not a
  // database (or not a store of ours) is renamed to "<path>.corrupt-<n>" and a fresh one is
  // created. True when the file is open for writing; false when the store runs from memory
  // (Saving() and Problem() say why). The store is usable either way.
  bool Open(const std::string& path);
  void Close();
  // Whether the file is open (it may still refuse writes: see Saving()).
  bool IsOpen() const { return m_db != nullptr; }
  const std::string& Path() const { return m_path; }

  bool Has(const std::string& key) const;
  std::optional<Value> Get(const std::string& key) const;
  // The default when the key is absent or holds another type.
  int32_t GetInt(const std::string& key, int32_t def) const;
  float GetFloat(const std::string& key, float def) const;
  std::string GetString(const std::string& key, const std::string& def) const;

  // True once the value is taken: committed, or kept in memory while the disk refuses it.
  // A float NaN is refused (SQLite cannot keep it).
  bool Set(const std::string& key, const Value& value);
  bool Set(const std::string& key, int32_t value) { return Set(key, Value(value)); }
  bool Set(const std::string& key, float value) { return Set(key, Value(value)); }
  bool Set(const std::string& key, std::string value) { return Set(key, Value(std::move(value))); }
  bool Set(const std::string& key, const char* value) { return Set(key, Value(std::string(value))); }
  // True when the key existed; the observer hears only real deletions.
  bool Delete(const std::string& key);
  // Every key, in byte order.
  std::vector<std::string> Keys() const;

  // Tries again to write what the disk refused (reopening the file if it could not be opened).
  // The app calls it every few seconds; cheap when there is nothing to do.
  void Retry();
  Saving SavingState() const { return m_saving; }
  // Why the last write or open failed, naming the file ("" while saved).
  const std::string& Problem() const { return m_problem; }
  // Changes kept in memory that are not yet in the file.
  size_t UnsavedCount() const { return m_unsaved.size(); }
  // Blocks until every commit so far is synced to the disk (tests and benchmarks).
  void WaitForSync();

  void SetObserver(Observer observer) { m_observer = std::move(observer); }
  // Called after every committed write or deletion of any store, before its observer: the
  // browser build writes its in-memory file system back to IndexedDB there.
  static void SetCommitHook(std::function<void()> hook) { s_commitHook = std::move(hook); }

 private:
  enum class Health { Good, Damaged, Unavailable };
  Health OpenAndCheck(std::string& reason);
  Health ReadWithoutWriting(std::string& reason);
  bool PrepareStatements();
  void FinalizeStatements();
  void CloseDb();
  bool OpenFile(bool keepMemory);
  std::string SetAside(std::string& reason);  // the new name, or empty on failure
  sqlite3_stmt* Reset(sqlite3_stmt* statement) const;
  bool LoadRows(std::unordered_map<std::string, Value>& rows);
  void Accept(const std::string& key, const std::optional<Value>& value);
  bool WriteUnsaved();
  int WriteOne(const std::string& key, const std::optional<Value>& value);
  void NoteFailure(Saving state, const std::string& problem);
  void NoteSaved();

  std::string m_path;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_set = nullptr;
  sqlite3_stmt* m_delete = nullptr;
  Observer m_observer;
  std::unordered_map<std::string, Value> m_values;        // the truth while the process runs
  std::map<std::string, std::optional<Value>> m_unsaved;  // changes the file does not hold yet
  Saving m_saving = Saving::Saved;
  std::string m_problem;
  std::unique_ptr<LogSyncer> m_syncer;
  static inline std::function<void()> s_commitHook;
};

}  // namespace eng

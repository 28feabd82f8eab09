// The progress store: typed values, defaults, type replacement, durability against a killed
// process, and recovery from files that are not a healthy store.
#include "engine/services/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "services/service_test_util.h"

namespace {

using eng::KeyValueStore;
using Value = KeyValueStore::Value;
namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for before-and-after comparisons. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// "n" + std::to_string(i) trips a false -Wrestrict of GCC 12 at -O3; appending does not.
std::string NumberedKey(const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); }

// Replaces existing content. The temporary stream closes at the end of the statement, so the bytes
// are in the file before the caller opens it.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The keys committed to the file, read through a connection of its own.
std::vector<std::string> FileKeys(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> keys;
  // Read-only mode never creates the database, so looking cannot change what a test checks. A
  // failed open or a missing kv table gives an empty list.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM kv ORDER BY key", -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  // SQLite can hand out a connection even when opening fails, so it is closed on both paths;
  // closing null does nothing.
  sqlite3_close(db);
  return keys;
}

class StoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return m_dir.File("store.db"); }
  // Declared before m_store, so it is destroyed after it: the store lets go of its files before
  // the folder is removed.
  svctest::TempDir m_dir;
  KeyValueStore m_store;
};

// Each row: a stored value and what each typed getter must answer (defaults are 7, 7.5f, "def").
struct TypedCase {
  Value stored;
  // Holds 7, the default passed by the test, unless the stored value is itself an int. The two
  // fields below work the same way with their own defaults.
  int32_t asInt;
  float asFloat;
  std::string asString;
};

TEST_F(StoreTest, TypedGettersAnswerOnlyTheirOwnTypeAndReopenKeepsValues) {
  // The smallest int is spelled as a subtraction because 2147483648 does not fit an int literal.
  // The string with an embedded zero passes its length, 6, explicitly; without it the text would
  // end after "a".
  const std::vector<TypedCase> cases = {
      {Value(int32_t(42)), 42, 7.5f, "def"},
      {Value(int32_t(-2147483647 - 1)), -2147483647 - 1, 7.5f, "def"},
      {Value(0.1f), 7, 0.1f, "def"},
      {Value(std::numeric_limits<float>::infinity()), 7, std::numeric_limits<float>::infinity(), "def"},
      {Value(std::string("12")), 7, 7.5f, "12"},  // text that looks like a number is still text
      {Value(std::string()), 7, 7.5f, ""},
      {Value(std::string("a\0b\xE2\x82\xAC", 6)), 7, 7.5f, std::string("a\0b\xE2\x82\xAC", 6)},
  };
  ASSERT_TRUE(m_store.Open(Path()));
  for (size_t i = 0; i < cases.size(); ++i) ASSERT_TRUE(m_store.Set(NumberedKey("k", int(i)), cases[i].stored));
  // Pass 0 reads the values from the store that wrote them, pass 1 after a close and reopen, so a
  // type or byte lost in the file shows up only in the second.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string key = NumberedKey("k", int(i));
      SCOPED_TRACE(key + (pass ? " after reopening" : ""));
      EXPECT_EQ(m_store.GetInt(key, 7), cases[i].asInt);
      EXPECT_EQ(m_store.GetFloat(key, 7.5f), cases[i].asFloat);
      EXPECT_EQ(m_store.GetString(key, "def"), cases[i].asString);
      // Compares the variant, so the stored type must match as well as the value.
      EXPECT_EQ(m_store.Get(key), std::optional<Value>(cases[i].stored));
    }
    m_store.Close();
    ASSERT_TRUE(m_store.Open(Path()));
  }
}

TEST_F(StoreTest, AbsentKeysGiveDefaultsAndAWriteOfAnotherTypeReplacesTheValue) {
  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_FALSE(m_store.Has("curr_level"));
  EXPECT_EQ(m_store.GetInt("curr_level", 1), 1);
  EXPECT_EQ(m_store.GetString("curr_level", "x"), "x");
  EXPECT_EQ(m_store.Get("curr_level"), std::nullopt);

  m_store.Set("v", int32_t(5));
  m_store.Set("v", "five");
  // The key now holds text, so the int getter falls back to its default -1 instead of converting
  // or returning the old 5.
  EXPECT_EQ(m_store.GetInt("v", -1), -1);
  EXPECT_EQ(m_store.GetString("v", ""), "five");
  m_store.Set("v", 5.0f);
  EXPECT_EQ(m_store.GetString("v", "none"), "none");
  EXPECT_EQ(m_store.GetFloat("v", 0), 5.0f);
  // Three writes of three types leave one key: a new type replaces the row and does not add
  // another.
  EXPECT_EQ(m_store.Keys(), std::vector<std::string>{"v"});
}

TEST_F(StoreTest, ObserverHearsEachCommittedWriteAndRealDeletion) {
  ASSERT_TRUE(m_store.Open(Path()));
  std::vector<std::pair<std::string, std::optional<Value>>> heard;
  m_store.SetObserver([&](const std::string& key, const std::optional<Value>& value) {
    // Called after the commit: the store already answers with the new state.
    EXPECT_EQ(m_store.Get(key), value);
    heard.emplace_back(key, value);
  });
  m_store.Set("a", int32_t(1));
  m_store.Set("b", "x");
  EXPECT_TRUE(m_store.Delete("a"));
  EXPECT_FALSE(m_store.Delete("a"));
  {
    svctest::LogCapture quiet;
    EXPECT_FALSE(m_store.Set("nan", std::numeric_limits<float>::quiet_NaN()));
  }
  // Set a, set b and the first delete of a make three. Deleting an absent key and the refused NaN
  // change nothing, so the observer stays silent.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], std::make_pair(std::string("a"), std::optional<Value>(int32_t(1))));
  EXPECT_EQ(heard[1], std::make_pair(std::string("b"), std::optional<Value>(std::string("x"))));
  // A deletion is told apart from a write by its empty optional.
  EXPECT_EQ(heard[2], std::make_pair(std::string("a"), std::optional<Value>()));
  EXPECT_EQ(m_store.Keys(), std::vector<std::string>{"b"});
}

TEST_F(StoreTest, CommitHookRunsOnceEachChangeIsInTheFileAndNotForFailedWrites) {
  ASSERT_TRUE(m_store.Open(Path()));
  std::vector<std::vector<std::string>> seen;
  // A second connection sees only what is committed to the file.
  KeyValueStore::SetCommitHook([&] { seen.push_back(FileKeys(Path())); });
  m_store.Set("a", int32_t(1));
  m_store.Set("b", 2.5f);
  EXPECT_TRUE(m_store.Delete("a"));
  EXPECT_FALSE(m_store.Delete("a"));
  {
    svctest::LogCapture quiet;
    EXPECT_FALSE(m_store.Set("nan", std::numeric_limits<float>::quiet_NaN()));
  }
  // The hook is static and captures locals of this test, so it must be removed before they go out
  // of scope. The write of "c" then shows that it no longer runs.
  KeyValueStore::SetCommitHook(nullptr);
  m_store.Set("c", "after");
  // One snapshot per commit: after a is set, after b is set, and after a is deleted. The failed
  // delete, the NaN and "c" add none.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a"}, {"a", "b"}, {"b"}}));
}

TEST_F(StoreTest, ValueWrittenRightBeforeSigkillIsReadableAfterwards) {
  constexpr int kWrites = 20;
  // m_store is still closed here, as an SQLite connection must not be carried across a fork. The
  // child opens a store of its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeyValueStore store;
    // _exit skips destructors, so the child does not remove the scratch folder that the parent
    // still needs.
    if (!store.Open(Path())) _exit(3);
    for (int i = 0; i < kWrites; ++i) store.Set(NumberedKey("n", int(i)), int32_t(i * 10));
    store.Set("last", "written");
    kill(getpid(), SIGKILL);  // no close, no checkpoint, no destructor
    // Reached only if the signal did not end the process; the parent then fails on the exit
    // status.
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  // Checked before the parent opens the store, because opening and closing the database may fold
  // the log into the file and remove it.
  EXPECT_TRUE(fs::exists(Path() + "-wal")) << "the writes should sit in the write-ahead log";

  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_EQ(m_store.GetString("last", ""), "written");
  for (int i = 0; i < kWrites; ++i) EXPECT_EQ(m_store.GetInt(NumberedKey("n", int(i)), -1), i * 10);
  // A leftover log after a kill is normal recovery and must not be mistaken for damage.
  EXPECT_FALSE(fs::exists(Path() + ".corrupt-1"));
}

// A file left by something else: each way of being damaged must be set aside, not crash.
struct DamageCase {
  const char* name;
  // Called with a path in an empty folder; it must leave the damaged file there with no connection
  // open on it.
  std::function<void(const std::string& path)> make;
};

// A valid database without a kv table, so checking the file header alone would not reveal the
// problem.
void MakeOtherSchema(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO players VALUES (1, 'x')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The table name and key column look right, but the value is in a column named data, so finding a
// kv table is not enough either.
void MakeWrongColumns(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A real store whose later pages are overwritten: the header still says SQLite.
void MakeDamagedPages(const std::string& path) {
  {
    // The scope ends the store before its file is read back as raw bytes; the size check below
    // relies on the rows having reached the main file.
    KeyValueStore store;
    store.Open(path);
    // 400 values of 200 bytes are about 80,000 bytes, well over the four 4096-byte blocks required
    // below.
    for (int i = 0; i < 400; ++i) store.Set(NumberedKey("key", int(i)), std::string(200, char('a' + i % 26)));
  }
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 4u * 4096);
  // The first 4096 bytes stay intact, header included. From there every seventh byte is replaced
  // by a value based on its position: byte 4096 becomes 0xA5, byte 4103 becomes 0xA2.
  for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5 ^ i);
  WriteFile(path, bytes);
}

TEST_F(StoreTest, DamagedFilesAreSetAsideAndAFreshStoreOpens) {
  const std::vector<DamageCase> cases = {
      {"garbage bytes", [](const std::string& p) { WriteFile(p, "this is not a database, just some text\n"); }},
      {"zeros past the header size", [](const std::string& p) { WriteFile(p, std::string(8192, '\0')); }},
      {"sqlite file with another schema", MakeOtherSchema},
      {"kv table with other columns", MakeWrongColumns},
      {"overwritten pages", MakeDamagedPages},
  };
  for (const DamageCase& damage : cases) {
    SCOPED_TRACE(damage.name);
    // A new folder per case keeps the expected name at .corrupt-1; in a shared one the number
    // would rise with each case.
    svctest::TempDir dir;
    std::string path = dir.File("store.db");
    damage.make(path);
    bool wasFile = fs::is_regular_file(path);
    // Taken before Open, which moves the file away and puts a new one at the same path.
    std::string before = wasFile ? ReadFile(path) : "";

    svctest::LogCapture log;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning, "store"), 1u);
    EXPECT_EQ(log.Count(eng::LogLevel::Error, "store"), 0u);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(store.GetInt("curr_level", 1), 1);
    ASSERT_TRUE(fs::exists(path + ".corrupt-1"));
    if (wasFile) {
      // EXPECT_TRUE on the comparison prints only the message on failure, not two binary files.
      EXPECT_TRUE(ReadFile(path + ".corrupt-1") == before) << "the damaged file must be kept as it was";
    }

    EXPECT_TRUE(store.Set("curr_level", int32_t(3)));
    // Reopening shows that the replacement is a lasting store on disk and is not itself taken for
    // damage.
    store.Close();
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.GetInt("curr_level", 1), 3);
  }
}

TEST_F(StoreTest, ASecondDamagedFileGetsTheNextFreeName) {
  svctest::LogCapture quiet;
  WriteFile(Path(), "first");
  ASSERT_TRUE(m_store.Open(Path()));
  // Closed first, so that the next write does not replace a database that is still in use.
  m_store.Close();
  WriteFile(Path(), "second");
  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_EQ(ReadFile(Path() + ".corrupt-1"), "first");
  EXPECT_EQ(ReadFile(Path() + ".corrupt-2"), "second");
}

TEST_F(StoreTest, HealthyEdgeFilesAreNotSetAside) {
  WriteFile(Path(), "");  // an empty file is an empty database
  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_FALSE(fs::exists(Path() + ".corrupt-1"));
  std::string nested = m_dir.File("a/b/c/store.db");
  KeyValueStore other;
  // The folders a/b/c do not exist yet: Open has to create them.
  ASSERT_TRUE(other.Open(nested));
  EXPECT_TRUE(other.Set("x", int32_t(1)));
  EXPECT_TRUE(fs::is_regular_file(nested));
}

TEST_F(StoreTest, AStoreThatCannotBeCreatedRunsFromMemoryAndIsWrittenOnceItCan) {
  const std::string folder = m_dir.File("blocked");
  const std::string path = folder + "/store.db";
  WriteFile(folder, "a plain file where the data folder should be");
  svctest::LogCapture log;
  // False means that nothing is saved yet, not that the store is unusable: the reads and writes
  // below still work from memory.
  EXPECT_FALSE(m_store.Open(path));
  EXPECT_EQ(m_store.SavingState(), KeyValueStore::Saving::Retrying);
  EXPECT_NE(m_store.Problem().find(path), std::string::npos) << m_store.Problem();
  EXPECT_EQ(m_store.GetInt("curr_level", 1), 1);
  for (int level = 2; level <= 5; ++level) EXPECT_TRUE(m_store.Set("curr_level", int32_t(level)));
  EXPECT_TRUE(m_store.Set("skin", int32_t(3)));
  // Set and deleted while unsaved, so skin must leave no trace in the list of keys, now or in the
  // file later.
  EXPECT_TRUE(m_store.Delete("skin"));
  EXPECT_EQ(m_store.GetInt("curr_level", 1), 5);
  EXPECT_EQ(m_store.Keys(), std::vector<std::string>{"curr_level"});
  m_store.Retry();
  EXPECT_EQ(log.Count(eng::LogLevel::Warning, "store") + log.Count(eng::LogLevel::Error, "store"), 1u)
      << "one line when saving stops, not one per write or retry";

  fs::remove(folder);  // the folder can be made now
  m_store.Retry();
  EXPECT_EQ(m_store.SavingState(), KeyValueStore::Saving::Saved);
  EXPECT_EQ(m_store.UnsavedCount(), 0u);
  m_store.Close();
  // Reading through a fresh open proves that the values came from the file: of levels 2 to 5 only
  // the last, 5, is left.
  ASSERT_TRUE(m_store.Open(path));
  EXPECT_EQ(m_store.Keys(), std::vector<std::string>{"curr_level"});
  EXPECT_EQ(m_store.GetInt("curr_level", 1), 5);
}

// Runs `body` in a child process and hands back what it wrote to `report` (empty: all good).
// `asOtherUser`: the child drops to the unprivileged "nobody" when run as root, so that file
// rights apply to it.
std::string InChild(const std::function<void(std::string& report)>& body, bool asOtherUser = false) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(pipeEnds[0]);
    std::string report;
    // The group is changed first, because after giving up root the process may no longer change
    // it.
    if (asOtherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) report = "cannot become nobody";
    if (report.empty()) body(report);
    if (write(pipeEnds[1], report.data(), report.size()) < 0) _exit(3);
    // Ends the child here, so it neither returns into the test runner nor runs the parent's
    // destructors.
    _exit(0);
  }
  // Without this the parent would hold a write end itself and its read loop would never see the
  // end of the pipe.
  close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, size_t(n));
  close(pipeEnds[0]);
  int status = 0;
  // Waits only after draining the pipe: a child with a report larger than the pipe's buffer blocks
  // until someone reads.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child status " + std::to_string(status) + ")";
  return report;
}

// Failed test assertions in a child would not reach the parent, so failures are gathered as text.
// Needs a string named report in scope and carries on after a failure.
#define CHILD_CHECK(cond)                                          \
  do {                                                             \
    if (!(cond)) report += std::string("failed: ") + #cond + "; "; \
  } while (0)

// A disk that takes no more bytes: the file-size limit makes every write that would grow a
// file fail, as a full disk does, and raising it again is space coming back.
TEST_F(StoreTest, AFullDiskKeepsEveryValueInMemoryAndWritesThemWhenSpaceReturns) {
  // Runs in a child because the size limit and the ignored signal apply to the whole process.
  const std::string report = InChild([&](std::string& report) {
    svctest::LogCapture log;
    KeyValueStore store;
    CHILD_CHECK(store.Open(Path()));
    for (int i = 0; i < 10; ++i) store.Set(NumberedKey("early", i), int32_t(i));
    // Lets background work finish, so the log's size is settled before it becomes the limit.
    store.WaitForSync();

    // By default, exceeding the limit kills the process; ignoring the signal turns it into a
    // failed write the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit roomy = limit;
    // Only the soft limit is lowered, so an unprivileged process can raise it again later.
    limit.rlim_cur = rlim_t(fs::file_size(Path() + "-wal"));
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int level = 2; level <= 9; ++level) CHILD_CHECK(store.Set("curr_level", int32_t(level)));
    CHILD_CHECK(store.Set("coins", int32_t(120)));
    CHILD_CHECK(store.Delete("early3"));
    CHILD_CHECK(store.GetInt("curr_level", 1) == 9);
    CHILD_CHECK(!store.Has("early3"));
    CHILD_CHECK(store.SavingState() == KeyValueStore::Saving::Retrying);
    // Counted by key, not by write: curr_level with its eight writes, coins, and the deletion of
    // early3.
    CHILD_CHECK(store.UnsavedCount() == 3);
    store.Retry();
    // Still the ten early keys, early3 among them, since its deletion is waiting in memory too.
    CHILD_CHECK(FileKeys(Path()).size() == 10);  // nothing half-written
    CHILD_CHECK(log.Count(eng::LogLevel::Warning, "store") == 1);

    setrlimit(RLIMIT_FSIZE, &roomy);
    store.Retry();
    CHILD_CHECK(store.SavingState() == KeyValueStore::Saving::Saved);
    CHILD_CHECK(store.UnsavedCount() == 0);
    store.Close();
    CHILD_CHECK(store.Open(Path()));
    CHILD_CHECK(store.GetInt("curr_level", 1) == 9);
    CHILD_CHECK(store.GetInt("coins", 0) == 120);
    CHILD_CHECK(!store.Has("early3") && store.GetInt("early9", -1) == 9);
  });
  EXPECT_EQ(report, "");
}

// Files this run may not write: each is left exactly as it is, and the player goes on from
// what could be read.
struct LockedCase {
  const char* name;
  std::function<void(const std::string& path)> lock;
  KeyValueStore::Saving expected;
  int32_t levelSeen;  // curr_level as the store answers it (the file holds 7)
};

TEST_F(StoreTest, AStoreItMayNotWriteIsLeftUntouchedAndTheGameRunsFromMemory) {
  const std::vector<LockedCase> cases = {
      // A folder where the log goes: the rows are read without the log, writes wait for it.
      {"a folder in the log's place", [](const std::string& p) { fs::create_directories(p + "-wal"); },
       KeyValueStore::Saving::Retrying, 7},
      // Read-only file and folder: read, kept in memory, written if they become writable.
      {"read-only file and folder",
       [](const std::string& p) {
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         fs::permissions(fs::path(p).parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                        fs::perms::others_read | fs::perms::others_exec);
       },
       KeyValueStore::Saving::Retrying, 7},
      // Another user's file that this user may not even read: never touched, nothing kept.
      {"unreadable file", [](const std::string& p) { fs::permissions(p, fs::perms::none); },
       KeyValueStore::Saving::NotKept, 1},
  };
  for (const LockedCase& locked : cases) {
    SCOPED_TRACE(locked.name);
    svctest::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string path = dir.File("data/store.db");
    {
      // The scope closes the store before the lock is applied, leaving the log's name free for the
      // case that puts a folder there.
      KeyValueStore store;
      ASSERT_TRUE(store.Open(path));
      store.Set("curr_level", int32_t(7));
    }
    // Opens everything to the child's user first, so that only the case's own lock restricts it.
    fs::permissions(dir.File("data"), fs::perms::all);
    fs::permissions(path, fs::perms::all);
    const std::string before = ReadFile(path);
    locked.lock(path);
    // Root ignores file permissions, so the child drops that identity before it opens the store.
    const std::string report = InChild(
        [&](std::string& report) {
          svctest::LogCapture log;
          KeyValueStore store;
          CHILD_CHECK(!store.Open(path));
          CHILD_CHECK(store.SavingState() == locked.expected);
          CHILD_CHECK(store.Problem().find(path) != std::string::npos);
          CHILD_CHECK(store.GetInt("curr_level", 1) == locked.levelSeen);
          // Holds even for NotKept: the value lasts for the session although it will not reach the
          // file.
          CHILD_CHECK(store.Set("curr_level", int32_t(8)) && store.GetInt("curr_level", 1) == 8);
          store.Retry();
          CHILD_CHECK(log.Lines().size() == 1);
        },
        /*asOtherUser=*/true);
    EXPECT_EQ(report, "");
    // Gives the rights back, so the parent can read the file and the scratch folder can be
    // removed.
    fs::permissions(dir.File("data"), fs::perms::all);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    EXPECT_TRUE(ReadFile(path) == before) << "the file must be left as it was";
  }
}

TEST_F(StoreTest, TheLogIsCheckpointedIntoTheFileOffTheGameThread) {
  ASSERT_TRUE(m_store.Open(Path()));
  for (int i = 0; i < 600; ++i) m_store.Set(NumberedKey("key", i), int32_t(i));
  m_store.WaitForSync();
  // The file alone, without its log, already holds what the checkpoints copied.
  const std::string copy = m_dir.File("copy.db");
  // The copy has no log beside it under its new name, so SQLite sees only what is in the main
  // file.
  fs::copy_file(Path(), copy);
  // A lower bound, not 600, because the newest writes may still be only in the log.
  EXPECT_GE(FileKeys(copy).size(), 150u);
}

}  // namespace

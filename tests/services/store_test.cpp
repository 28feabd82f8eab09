// The progress store: typed values, defaults, type replacement, durability against a killed
// process, and recovery from files that are not a healthy store.
#include "engine/services/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "services/service_test_util.h"

namespace {

using eng::KeyValueStore;
using Value = KeyValueStore::Value;
namespace fs = std::filesystem;

// Binary mode keeps every byte as stored. A file that can't be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// "n" + std::to_string(i) trips a false -Wrestrict of GCC 12 at -O3; appending does not.
std::string NumberedKey(const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); }

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Existing content is replaced.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Each test gets a new fixture with its own directory and a store that isn't open yet. Members are
// destroyed in reverse order, so the store goes before the directory it lives in.
class StoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return m_dir.File("store.db"); }
  svctest::TempDir m_dir;
  KeyValueStore m_store;
};

// Each row: a stored value and what each typed getter must answer (defaults are 7, 7.5f, "def").
struct TypedCase {
  Value stored;
  int32_t asInt;
  float asFloat;
  std::string asString;
};

TEST_F(StoreTest, TypedGettersAnswerOnlyTheirOwnTypeAndReopenKeepsValues) {
  // The smallest int is written as a subtraction because 2147483648 doesn't fit an int literal.
  // The last text needs its length given: a, a zero byte, b and a three-byte character make 6, and
  // without the count it would end after the a.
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
  // The first pass reads through the connection that wrote the values, the second after Close and
  // Open, so it sees what the file kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string key = NumberedKey("k", int(i));
      SCOPED_TRACE(key + (pass ? " after reopening" : ""));
      EXPECT_EQ(m_store.GetInt(key, 7), cases[i].asInt);
      EXPECT_EQ(m_store.GetFloat(key, 7.5f), cases[i].asFloat);
      EXPECT_EQ(m_store.GetString(key, "def"), cases[i].asString);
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
  // The 5 written before is gone, so the int getter falls back to its default instead of finding
  // an older value.
  EXPECT_EQ(m_store.GetInt("v", -1), -1);
  EXPECT_EQ(m_store.GetString("v", ""), "five");
  m_store.Set("v", 5.0f);
  EXPECT_EQ(m_store.GetString("v", "none"), "none");
  EXPECT_EQ(m_store.GetFloat("v", 0), 5.0f);
  // Three writes of three types leave one key, not one entry for each type.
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
  // The key is already gone, so this returns false and the observer must stay silent.
  EXPECT_FALSE(m_store.Delete("a"));
  {
    svctest::LogCapture quiet;
    // A NaN is refused, and a refused write must not reach the observer or the key list.
    EXPECT_FALSE(m_store.Set("nan", std::numeric_limits<float>::quiet_NaN()));
  }
  // Of the five calls above, two writes and one deletion changed something.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], std::make_pair(std::string("a"), std::optional<Value>(int32_t(1))));
  EXPECT_EQ(heard[1], std::make_pair(std::string("b"), std::optional<Value>(std::string("x"))));
  EXPECT_EQ(heard[2], std::make_pair(std::string("a"), std::optional<Value>()));
  EXPECT_EQ(m_store.Keys(), std::vector<std::string>{"b"});
}

TEST_F(StoreTest, CommitHookRunsOnceEachChangeIsInTheFileAndNotForFailedWrites) {
  ASSERT_TRUE(m_store.Open(Path()));
  KeyValueStore reader;  // a second connection sees only what is committed to the file
  ASSERT_TRUE(reader.Open(Path()));
  std::vector<std::vector<std::string>> seen;
  // The hook is set on the class, not on one store. It runs inside the writing call, so each
  // snapshot shows what the second connection can read at that moment.
  KeyValueStore::SetCommitHook([&] { seen.push_back(reader.Keys()); });
  m_store.Set("a", int32_t(1));
  m_store.Set("b", 2.5f);
  EXPECT_TRUE(m_store.Delete("a"));
  EXPECT_FALSE(m_store.Delete("a"));
  {
    svctest::LogCapture quiet;
    EXPECT_FALSE(m_store.Set("nan", std::numeric_limits<float>::quiet_NaN()));
  }
  // Must be cleared before the test ends, since the hook refers to local variables that then go
  // away. The write of "c" below shows that it no longer runs.
  KeyValueStore::SetCommitHook(nullptr);
  m_store.Set("c", "after");
  // One snapshot for each successful change: after a, after b, and after a is deleted. The failed
  // delete and the NaN add none.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a"}, {"a", "b"}, {"b"}}));
}

TEST_F(StoreTest, ValueWrittenRightBeforeSigkillIsReadableAfterwards) {
  constexpr int kWrites = 20;
  // The parent's store is still closed here, which matters because an SQLite connection must not
  // be carried across a fork. The child opens its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeyValueStore store;
    // _exit ends the child without running the test framework's cleanup a second time. The codes 3
    // and 4 show up in the status printed by the parent.
    if (!store.Open(Path())) _exit(3);
    for (int i = 0; i < kWrites; ++i) store.Set(NumberedKey("n", int(i)), int32_t(i * 10));
    store.Set("last", "written");
    kill(getpid(), SIGKILL);  // no close, no checkpoint, no destructor
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Death by the signal is required, so a child that could not open its store fails here and not
  // in the reads below.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  // Checked before the parent opens the store, because a later checkpoint and close can remove the
  // log.
  EXPECT_TRUE(fs::exists(Path() + "-wal")) << "the writes should sit in the write-ahead log";

  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_EQ(m_store.GetString("last", ""), "written");
  // The values run from 0 to 190, so the default of -1 can only mean a lost write.
  for (int i = 0; i < kWrites; ++i) EXPECT_EQ(m_store.GetInt(NumberedKey("n", int(i)), -1), i * 10);
  // Recovering the log of a killed process is normal work and must not be taken for damage.
  EXPECT_FALSE(fs::exists(Path() + ".corrupt-1"));
}

// A file left by something else: each way of being damaged must be set aside, not crash.
struct DamageCase {
  const char* name;
  std::function<void(const std::string& path)> make;
};

// A valid database without the kv table. Closing it releases the file before the store under test
// opens it.
void MakeOtherSchema(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO players VALUES (1, 'x')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The table name matches but the columns don't, so finding a table called kv is not enough to
// accept the file.
void MakeWrongColumns(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// A real store whose later pages are overwritten: the header still says SQLite.
void MakeDamagedPages(const std::string& path) {
  {
    // The inner scope closes the store before the file is read, so that the log has been folded
    // into the main file.
    KeyValueStore store;
    store.Open(path);
    for (int i = 0; i < 400; ++i) store.Set(NumberedKey("key", int(i)), std::string(200, char('a' + i % 26)));
  }
  std::string bytes = ReadFile(path);
  // 400 values of 200 characters are 80000 bytes before any overhead, well above the 16384 asked
  // for here.
  ASSERT_GT(bytes.size(), 4u * 4096);
  // The first 4096 bytes, which include the SQLite header, stay intact. From there every seventh
  // byte is replaced.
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
      {"a folder in the file's place", [](const std::string& p) { fs::create_directories(p + "/inside"); }},
  };
  for (const DamageCase& damage : cases) {
    SCOPED_TRACE(damage.name);
    // A new directory for each row, so that the file set aside is named .corrupt-1 every time.
    svctest::TempDir dir;
    std::string path = dir.File("store.db");
    damage.make(path);
    bool wasFile = fs::is_regular_file(path);
    std::string before = wasFile ? ReadFile(path) : "";

    // Created after the damage is made, so that messages from building the damaged file don't
    // count.
    svctest::LogCapture log;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning, "store"), 1u);
    EXPECT_EQ(log.Count(eng::LogLevel::Error, "store"), 0u);
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(store.GetInt("curr_level", 1), 1);
    ASSERT_TRUE(fs::exists(path + ".corrupt-1"));
    if (wasFile) {
      // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole binary files.
      EXPECT_TRUE(ReadFile(path + ".corrupt-1") == before) << "the damaged file must be kept as it was";
    }

    // The replacement must take writes and must itself pass as healthy when it is opened again.
    EXPECT_TRUE(store.Set("curr_level", int32_t(3)));
    store.Close();
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.GetInt("curr_level", 1), 3);
  }
}

TEST_F(StoreTest, ASecondDamagedFileGetsTheNextFreeName) {
  svctest::LogCapture quiet;
  WriteFile(Path(), "first");
  ASSERT_TRUE(m_store.Open(Path()));
  m_store.Close();
  WriteFile(Path(), "second");
  // The first name is taken, so the second file gets the next number and the older copy survives.
  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_EQ(ReadFile(Path() + ".corrupt-1"), "first");
  EXPECT_EQ(ReadFile(Path() + ".corrupt-2"), "second");
}

TEST_F(StoreTest, HealthyEdgeFilesAreNotSetAside) {
  WriteFile(Path(), "");  // an empty file is an empty database
  ASSERT_TRUE(m_store.Open(Path()));
  EXPECT_FALSE(fs::exists(Path() + ".corrupt-1"));
  // None of the parent folders exist yet; Open has to create them.
  std::string nested = m_dir.File("a/b/c/store.db");
  KeyValueStore other;
  ASSERT_TRUE(other.Open(nested));
  EXPECT_TRUE(other.Set("x", int32_t(1)));
  EXPECT_TRUE(fs::is_regular_file(nested));
}

TEST_F(StoreTest, UnopenableLocationGivesDefaultsAndFailedWrites) {
  // A plain file stands where the path needs a folder, so the database can't be created and there
  // is nothing to set aside.
  WriteFile(m_dir.File("plainfile"), "x");
  svctest::LogCapture log;
  EXPECT_FALSE(m_store.Open(m_dir.File("plainfile/store.db")));
  EXPECT_EQ(log.Count(eng::LogLevel::Error, "store"), 1u);
  // A store that failed to open still answers: reads give defaults, writes return false and the
  // key list is empty.
  EXPECT_EQ(m_store.GetInt("curr_level", 1), 1);
  EXPECT_FALSE(m_store.Set("curr_level", int32_t(2)));
  EXPECT_FALSE(m_store.Has("curr_level"));
  EXPECT_TRUE(m_store.Keys().empty());
}

}  // namespace

#include "engine/core/file_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fixtures are written and read back with iostreams, not with the helper under test.
class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qp-file-text-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = (m_dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path m_dir;
};

// Bytes of every value, in an order that repeats only after 251, so a chunk read twice or
// skipped shows.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

TEST_F(FileTextTest, ReadsEveryByteOfTheFile) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text without a final newline", "{\"a\": 1}"},
      {"NULs, CRLF and high bytes", std::string("a\0b\r\nc\r\n\xff\x80\0", 11)},
      {"one read chunk exactly", Bytes(64 * 1024)},
      {"one byte over a chunk", Bytes(64 * 1024 + 1)},
      {"several chunks", Bytes(3 * 64 * 1024 + 17)},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> read = eng::ReadFileText(Put("f", c.bytes));
    ASSERT_TRUE(read.has_value()) << c.name;
    EXPECT_EQ(read->size(), c.bytes.size()) << c.name;
    EXPECT_TRUE(*read == c.bytes) << c.name;  // not printed: some are 200 KB
  }
}

TEST_F(FileTextTest, MissingFileOrFolderReadsAsNothing) {
  EXPECT_FALSE(eng::ReadFileText((m_dir / "absent.json").string()).has_value());
  EXPECT_FALSE(eng::ReadFileText((m_dir / "no-folder" / "absent.json").string()).has_value());
  EXPECT_FALSE(eng::ReadFileText(m_dir.string()).has_value());  // opens, but does not read
}

TEST_F(FileTextTest, WriteReplacesTheWholeFileWithTheBytesGiven) {
  const std::string path = Put("out", Bytes(100000));
  const std::string bytes("x\0y\r\n", 5);
  ASSERT_TRUE(eng::WriteFileText(path, bytes));
  EXPECT_EQ(Get(path), bytes);  // the longer old file is cut, not overwritten in front
  ASSERT_TRUE(eng::WriteFileText(path, ""));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileTextTest, WriteWhereNoFileCanBeReportsFailure) {
  EXPECT_FALSE(eng::WriteFileText((m_dir / "no-folder" / "out").string(), "text"));
  EXPECT_FALSE(eng::WriteFileText(m_dir.string(), "text"));
  EXPECT_FALSE(eng::WriteFileText("/dev/full", "text"));  // the disk fills: caught at the close
}

}  // namespace

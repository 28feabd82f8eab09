// The URL opener lets through only plain http(s) addresses and hands them to the opener
// program as one untouched argument, with no shell in between.
#include "engine/platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// Collects log lines for as long as it lives. The sink keeps a pointer to this object, so an
// instance must stay where it was built, and the destructor takes the sink out before `lines`
// goes. The sink is global: a second capture alive at the same time would replace the first, and
// whichever ended first would remove it.
struct LogCapture {
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel, std::string_view tag, std::string_view msg) {
      lines.push_back(std::string(tag) + ": " + std::string(msg));
    });
  }
  ~LogCapture() { eng::SetLogSink({}); }
  std::vector<std::string> lines;
};

TEST(UrlOpener, AcceptsOnlyPlainWebAddresses) {
  const char* accepted[] = {
      "https://example.com",
      "http://example.com/",
      "HTTPS://Example.COM/path?q=1&r=two#frag",
      "https://play.example.com:8443/store/apps/details?id=com.quarry.pop",
      "https://user@example.com/",
      "http://127.0.0.1:8080/x",
      "http://[::1]:80/",
      "https://example.com/a%20b%22c",
      "https://example.com/it's;fine$(x)",
  };
  // Covers a missing or foreign scheme, an empty or malformed host, a bad port, then characters
  // that are refused anywhere: blanks, control characters, double quotes, backquotes, braces,
  // backslashes and non-ASCII letters. The last two show that nothing may stand before the scheme.
  const char* refused[] = {
      "",
      "example.com",
      "/relative/path",
      "//example.com/x",
      "file:///etc/passwd",
      "FILE://host/x",
      "javascript:alert(1)",
      "data:text/html,<b>hi</b>",
      "ftp://example.com/",
      "mailto:a@example.com",
      "https://",
      "https:///path",
      "https://:80/",
      "https://-bad.example/",
      "https://example.com:99999999/",
      "https://example.com:port/",
      "http://[zz]/",
      "https://example.com/a b",
      "https://example.com/\tx",
      "https://example.com/\nx",
      "https://example.com/\x7f",
      "https://example.com/\"quoted\"",
      "https://example.com/`id`",
      "https://example.com/{x}",
      "https://example.com/back\\slash",
      "https://exämple.com/",
      " https://example.com/",
      "-https://example.com/",
  };
  for (const char* a : accepted) EXPECT_TRUE(eng::UrlOpener::IsAllowed(a)) << a;
  for (const char* r : refused) EXPECT_FALSE(eng::UrlOpener::IsAllowed(r)) << r;
  // The explicit length keeps the zero byte in the view: 20 characters up to the slash, the zero
  // and the x make 22. Without it the view would end at the slash and be a valid address.
  EXPECT_FALSE(eng::UrlOpener::IsAllowed(std::string_view("https://example.com/\0x", 22)));
  // Each character here is acceptable, so only the total of 9020 can be the cause of refusal.
  EXPECT_FALSE(eng::UrlOpener::IsAllowed("https://example.com/" + std::string(9000, 'a')));
}

TEST(UrlOpener, RefusalsLogOneLineAndTellTheObserver) {
  eng::UrlOpener opener;
  opener.SetProgram("/nonexistent/should-never-run");
  std::vector<std::pair<std::string, bool>> seen;
  opener.SetObserver([&](const std::string& a, bool opened) { seen.emplace_back(a, opened); });
  for (const char* bad : {"file:///etc/passwd", "javascript:void(0)", ""}) {
    // A new capture for each address, so the count of one applies to that refusal alone.
    LogCapture log;
    EXPECT_FALSE(opener.Open(bad));
    ASSERT_EQ(log.lines.size(), 1u) << bad;
    EXPECT_EQ(log.lines[0].find("passwd"), std::string::npos) << "refused addresses are not echoed";
  }
  ASSERT_EQ(seen.size(), 3u);
  // Unlike the log, the observer does receive the refused address in full.
  EXPECT_EQ(seen[0], std::make_pair(std::string("file:///etc/passwd"), false));
}

TEST(UrlOpener, RecordModeOpensNothing) {
  eng::UrlOpener opener;
  opener.SetMode(eng::UrlOpener::Mode::Record);
  opener.SetProgram("/nonexistent/should-never-run");
  std::vector<bool> opened;
  opener.SetObserver([&](const std::string&, bool o) { opened.push_back(o); });
  // The program does not exist, so an attempt to launch it would make Open return false; true
  // shows that the address was only recorded. Validation still comes first, which keeps the data:
  // address below out of the list.
  EXPECT_TRUE(opener.Open("https://example.com/rate"));
  EXPECT_FALSE(opener.Open("data:,x"));
  EXPECT_EQ(opener.Recorded(), std::vector<std::string>{"https://example.com/rate"});
  EXPECT_EQ(opened, (std::vector<bool>{true, false}));
}

class UrlSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name over the X characters in place.
    char tmpl[] = "/tmp/qp-url-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_script = m_dir / "fake-open";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(m_script) << "#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/argv.txt\"\n"
                               "printf '%s\\n' \"$#\" > \"$out\"\n"
                               "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n";
    ASSERT_EQ(chmod(m_script.c_str(), 0755), 0);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  // Returns an empty string if the script never ran and argv.txt is absent. Call it only after
  // WaitForChildren, as the script writes the file from its own process.
  std::string ReadArgv() {
    std::ifstream in(m_dir / "argv.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path m_dir;
  fs::path m_script;
};

TEST_F(UrlSpawn, TheAddressArrivesAsOneUntouchedArgument) {
  // Every trick a shell would act on: command separators, substitutions, quotes, variables.
  std::string marker = (m_dir / "pwned").string();
  // `$IFS` takes the place of a space, which validation would refuse; a shell would expand it and
  // run touch on the marker file, both after the semicolon and inside the substitution.
  std::string address =
      "https://example.com/a;touch$IFS" + marker + ";b=$(touch$IFS" + marker + ")&c='q'&d=%22x%22&e=%20$HOME";
  ASSERT_TRUE(eng::UrlOpener::IsAllowed(address)) << "fixture: the address must pass validation";
  eng::UrlOpener opener;
  opener.SetProgram(m_script.string());
  EXPECT_TRUE(opener.Open(address));
  opener.WaitForChildren();
  // The leading 1 is the argument count; brackets around the whole address show that nothing was
  // split off or expanded.
  EXPECT_EQ(ReadArgv(), "1\n[" + address + "]\n");
  EXPECT_FALSE(fs::exists(marker)) << "something ran the address through a shell";
}

TEST_F(UrlSpawn, AMissingProgramIsALogLineNotACrash) {
  eng::UrlOpener opener;
  opener.SetProgram((m_dir / "no-such-program").string());
  // Starts as true so that the check below passes only if the observer was really called with
  // false.
  bool reported = true;
  opener.SetObserver([&](const std::string&, bool opened) { reported = opened; });
  LogCapture log;
  EXPECT_FALSE(opener.Open("https://example.com/"));
  opener.WaitForChildren();
  EXPECT_FALSE(reported);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script.h"

namespace {

// How the script text splits into numbered lines: the numbers name lines in errors and in the
// trace, so blank lines count and a CRLF file reads as an LF one.
TEST(ScriptLinesTest, EveryLineEndingGivesTheSameActionsAndNumbers) {
  const struct {
    const char* name;
    std::string text;
    std::vector<int> lines;  // of the actions, in time order
  } cases[] = {
      {"LF", "{\"at\":1,\"press\":true}\n{\"at\":2,\"quit\":true}\n", {1, 2}},
      {"CRLF", "{\"at\":1,\"press\":true}\r\n{\"at\":2,\"quit\":true}\r\n", {1, 2}},
      {"no final newline", "{\"at\":1,\"press\":true}\n{\"at\":2,\"quit\":true}", {1, 2}},
      {"empty and blank lines count", "\n{\"at\":1,\"press\":true}\n\r\n \t\n{\"at\":2,\"quit\":true}\n\n", {2, 5}},
      {"sorted by time, numbers kept", "{\"at\":2,\"quit\":true}\r\n{\"at\":1,\"press\":true}", {2, 1}},
      {"empty text", "", {}},
      {"only a newline", "\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<qp::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(qp::ParseScript(c.text, actions, error)) << c.name << ": " << error;
    std::vector<int> lines;
    for (const auto& a : actions) lines.push_back(a.line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(ScriptLinesTest, ErrorNamesTheLineCountingBlankOnesAndKeepsNothing) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"{\"at\":1,\"press\":true}\r\n\r\n{\"at\":2,\"press\":tru}\r\n", "script line 3: not valid JSON"},
      {"{\"at\":1,\"press\":true}\n\n\n{\"press\":true}", "script line 4: needs \"at\": a number of seconds >= 0"},
      // Two objects on one line stay one line: the newline is the only separator.
      {"{\"at\":1,\"press\":true}{\"at\":2,\"quit\":true}\n", "script line 1: not valid JSON"},
  };
  for (const auto& c : cases) {
    std::vector<qp::ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(qp::ParseScript(c.text, actions, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(actions.empty()) << c.text;
  }
}

}  // namespace

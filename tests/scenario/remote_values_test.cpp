// Bad remote values for every remote key the game reads (tower records "z_<level>_lvl_...",
// interstitial pacing, the rate-us levels, the social address): negative, huge and wrongly typed
// values reach the real program through --remote, and the game plays on with safe values: levels
// are won, towers stay buildable, a value of the wrong type reads as absent, and a bad address is
// never opened.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scenario/harness_run.h"

namespace {

using nlohmann::json;

// Every remote key the game reads, the tower records for the first 40 levels included.
std::vector<std::string> RemoteKeys() {
  std::vector<std::string> keys = {"url_instargam",
                                   "inapp_rate_level_ios",
                                   "inapp_rate_level_android",
                                   "ad_interstitial_show_at_level",
                                   "ad_interstitial_start_at",
                                   "ad_interstitial_interval_day_x"};
  for (int day = 0; day < 4; ++day) keys.push_back("ad_interstitial_interval_day" + std::to_string(day));
  for (int level = 0; level <= 40; ++level)
    for (const char* field : {"_lvl_start_empty", "_lvl_fill_main", "_lvl_sector_fill", "_lvl_sector_len_min",
                              "_lvl_sector_len_max", "_lvl_sector_len_rand"})
      keys.push_back("z_" + std::to_string(level) + field);
  return keys;
}

struct BadValue {
  const char* name;
  json value;
  bool readsAsAbsent;  // the wrong type, or a number no int holds: as if the key were not sent
};

const BadValue kBadValues[] = {
    {"negative", -7, false},
    {"int_min", INT_MIN, false},
    {"int_max", INT_MAX, false},
    {"beyond_int", 1e300, true},
    {"fraction", 2.5, true},
    {"word", "lots", true},
    {"bool", true, true},
    {"null", nullptr, true},
    {"array", json::array({1, 2}), true},
    {"object", json::object({{"a", 1}}), true},
    {"long_text", std::string(20000, '9'), true},
};

constexpr int kSeed = 3;
constexpr int kSeconds = 90;

struct Builds {
  std::vector<std::pair<int, int>> levelsAndRings;
  int won = 0;
};

Builds Summary(const qptest::RunResult& r) {
  Builds b;
  for (const auto& e : r.Events("build")) b.levelsAndRings.emplace_back(e["level"].get<int>(), e["rings"].get<int>());
  b.won = int(r.Events("game", "call", "onFinish").size());
  return b;
}

qptest::RunResult Play(const qptest::HarnessRun& h, const json* remote) {
  std::vector<std::string> args = {"--autoplay", "--seed", std::to_string(kSeed), "--seconds",
                                   std::to_string(kSeconds)};
  if (remote) {
    args.push_back("--remote");
    args.push_back(h.WriteFile("remote.json", remote->dump()));
  }
  return h.Run(args);
}

const Builds& Baseline() {
  static const Builds builds = [] {
    qptest::HarnessRun h;
    return Summary(Play(h, nullptr));
  }();
  return builds;
}

class RemoteValues : public ::testing::TestWithParam<BadValue> {};

TEST_P(RemoteValues, TheGamePlaysOnWithSafeValues) {
  const BadValue& bad = GetParam();
  json remote = json::object();
  for (const std::string& key : RemoteKeys()) remote[key] = bad.value;
  qptest::HarnessRun h;
  const auto r = Play(h, &remote);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("runtime error"), std::string::npos) << r.stderrText;

  bool fetched = false;
  for (const auto& e : r.Events("analytics", "name", "REMOTE_SETTINGS_UPDATED"))
    fetched |= e["params"]["response"] == 200;
  EXPECT_TRUE(fetched) << "the values arrived";

  const Builds b = Summary(r);
  ASSERT_GE(b.levelsAndRings.size(), 3u);
  for (const auto& [level, rings] : b.levelsAndRings) {
    EXPECT_GE(rings, 1) << "level " << level;
    EXPECT_LE(rings, 200) << "level " << level;
  }
  EXPECT_GE(b.won, 2) << "levels are still won";
  if (bad.readsAsAbsent) {
    EXPECT_EQ(b.levelsAndRings, Baseline().levelsAndRings) << "the same towers as without remote values";
    EXPECT_EQ(b.won, Baseline().won);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKey, RemoteValues, ::testing::ValuesIn(kBadValues),
                         [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// The win screen's social button opens the remote address only when it is a plain web address.
TEST(RemoteValuesUrl, ABadSocialAddressIsNeverOpened) {
  struct Case {
    json value;
    bool opensDefault;  // not a string: the built-in address is used
  };
  const Case cases[] = {
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"http://exa mple.com/", false},
      {"https://example.com/a;$(rm -rf ~)", false},
      {"; rm -rf ~", false},
      {std::string(9000, 'h'), false},
      {42, true},
      {json::array({"https://example.com"}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump().substr(0, 60));
    qptest::HarnessRun h;
    const json remote = {{"url_instargam", c.value}};
    // The social button shows from level 5 on; level 6 is won at 7.8 s with this seed, and its
    // win screen stays for more than a second.
    const std::string script = h.WriteFile("script.jsonl", "{\"at\":8.4,\"click\":\"wndGameWin.onClickInstagram\"}\n");
    const auto r = h.Run({"--autoplay", "--seed", "1", "--seconds", "10", "--preset",
                          h.WriteFile("preset.json", "{\"cons\": 1, \"curr_level\": 6}"), "--remote",
                          h.WriteFile("remote.json", remote.dump()), "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto urls = r.Events("url");
    ASSERT_EQ(urls.size(), 1u) << "the tap reached the button";
    if (c.opensDefault) {
      EXPECT_NE(urls[0]["address"], c.value);
    } else {
      EXPECT_EQ(urls[0]["address"], c.value.get<std::string>().substr(0, urls[0]["address"].get<std::string>().size()));
      EXPECT_FALSE(urls[0]["opened"].get<bool>());
    }
  }
}

}  // namespace

// Documents a hostile or broken server might send, deep enough to exhaust a recursive reader or
// blow up an indented cache: refused whole, the game plays on, and nothing large is cached.
TEST(RemoteValuesDocument, DeeplyNestedDocumentsAreRefusedAndNeverCached) {
  for (const int depth : {20'000, 1'000'000}) {
    SCOPED_TRACE(depth);
    qptest::HarnessRun h;
    const std::string doc =
        "{\"z_1_lvl_fill_main\":" + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "}";
    const auto r = h.Run({"--autoplay", "--seed", std::to_string(kSeed), "--seconds", "20", "--remote",
                          h.WriteFile("remote.json", doc)});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText.substr(0, 500);
    const auto completions = r.Events("analytics", "name", "REMOTE_SETTINGS_UPDATED");
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0]["params"]["from_server"], false) << "refused like any bad answer";
    EXPECT_GE(r.Events("build").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(h.DataDir() + "/remote_config.json"));
    // The next launch, offline, starts as usual.
    EXPECT_EQ(h.Run({"--seconds", "2"}).exitCode, 0);
  }
}

// Remote configuration against a loopback server: answers that replace the values, answers
// that must not, the cache that carries values into the next start, and loose value types.
#include "engine/services/remote_config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/main_queue.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"
#include "services/loopback_server.h"
#include "services/service_test_util.h"

namespace {

using svctest::LoopbackServer;
using svctest::PumpUntil;

struct Completion {
  bool fetchedFromServer;
  bool settingsChanged;
  int response;
  bool operator==(const Completion&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Completion& c) {
  return out << "{fromServer " << c.fetchedFromServer << ", changed " << c.settingsChanged << ", response "
             << c.response << "}";
}

class RemoteConfigTest : public ::testing::Test {
 protected:
  // A config with its own completion log, cached in the test's folder.
  std::unique_ptr<eng::RemoteConfig> MakeConfig(std::vector<Completion>& log) {
    auto config = std::make_unique<eng::RemoteConfig>(&m_http);
    config->SetCacheDir(m_dir.File("data"));
    config->SetCompletion([&log](bool fromServer, bool changed, int response) {
      log.push_back({fromServer, changed, response});
    });
    return config;
  }

  // Fetches and waits for the completion; returns it.
  Completion FetchAndWait(eng::RemoteConfig& config, std::vector<Completion>& log, const std::string& url,
                          double timeout = 1.0) {
    size_t before = log.size();
    config.Fetch(url, timeout);
    EXPECT_TRUE(PumpUntil([&] { return log.size() > before; }, timeout + 3.0)) << "no completion";
    return log.size() > before ? log.back() : Completion{true, true, -1};
  }

  svctest::TempDir m_dir;
  LoopbackServer m_server;
  eng::Http m_http;
  std::vector<Completion> m_log;
};

TEST_F(RemoteConfigTest, AnswerWithValuesReplacesThemAndIsCached) {
  auto config = MakeConfig(m_log);
  m_server.SetReply(LoopbackServer::Answer(200, R"({"ad_interstitial_show_at_level": "12", "url_instargam": "x"})"));
  EXPECT_EQ(FetchAndWait(*config, m_log, m_server.Url("/config")), (Completion{true, true, 200}));
  EXPECT_EQ(config->GetInt("ad_interstitial_show_at_level", 0), 12);
  EXPECT_EQ(config->GetString("url_instargam", ""), "x");

  // The same document again: fetched, but nothing changed.
  EXPECT_EQ(FetchAndWait(*config, m_log, m_server.Url("/config")), (Completion{true, false, 200}));

  m_server.SetReply(LoopbackServer::Answer(200, R"({"ad_interstitial_show_at_level": 3})"));
  EXPECT_EQ(FetchAndWait(*config, m_log, m_server.Url("/config")), (Completion{true, true, 200}));
  EXPECT_EQ(config->GetInt("ad_interstitial_show_at_level", 0), 3);
  EXPECT_FALSE(config->Has("url_instargam")) << "a new document replaces the old one whole";

  config->WaitForCacheWrite();
  std::ifstream cache(config->CachePath());
  ASSERT_TRUE(cache.good());
  EXPECT_EQ(nlohmann::json::parse(cache), nlohmann::json::parse(R"({"ad_interstitial_show_at_level": 3})"));
  EXPECT_FALSE(std::filesystem::exists(config->CachePath() + ".tmp"));
}

// An object holding arrays nested to `depth` containers in all ({"a":[[...]]}).
std::string Nested(int depth) {
  return "{\"a\":" + std::string(size_t(depth - 1), '[') + std::string(size_t(depth - 1), ']') + "}";
}

// A flat document of about `bytes` bytes.
std::string Large(size_t bytes) {
  std::string text = "{";
  for (int i = 0; text.size() < bytes; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text.back() = '}';
  return text;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FailureCase {
  const char* name;
  LoopbackServer::Reply reply;
  bool refused;  // no server at all on the port
  int response;
};

TEST_F(RemoteConfigTest, FailedFetchesKeepEarlierValuesAndReportTheResponse) {
  const FailureCase cases[] = {
      {"not found", LoopbackServer::Answer(404, R"({"z_1": 5})"), false, 404},
      {"server error", LoopbackServer::Answer(500, ""), false, 500},
      {"body not json", LoopbackServer::Answer(200, "<html>hello</html>"), false, 200},
      {"json array", LoopbackServer::Answer(200, R"([{"z_1": 5}])"), false, 200},
      {"json number", LoopbackServer::Answer(200, "12"), false, 200},
      {"empty body", LoopbackServer::Answer(200, ""), false, 200},
      {"nested one level too deep", LoopbackServer::Answer(200, Nested(eng::RemoteConfig::kMaxDepth + 1)), false, 200},
      {"nested a million deep (2 MB)", LoopbackServer::Answer(200, Nested(1'000'000)), false, 200},
      {"nested 20 000 deep (40 KB)", LoopbackServer::Answer(200, Nested(20'000)), false, 200},
      {"larger than a settings document may be",
       LoopbackServer::Answer(200, Large(eng::RemoteConfig::kMaxDocumentBytes + 1)), false, 200},
      {"never answers", LoopbackServer::Silent(), false, 0},
      {"connection refused", {}, true, 0},
  };
  svctest::RefusingPort refusing;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Completion> log;
    auto config = MakeConfig(log);
    config->CompleteLocally(nlohmann::json{{"z_1", 2}}, 200);  // the earlier values
    log.clear();
    m_server.SetReply(c.reply);
    svctest::LogCapture lines;
    std::string url = c.refused ? refusing.Url("/config?api_key=SECRET") : m_server.Url("/config?api_key=SECRET");
    EXPECT_EQ(FetchAndWait(*config, log, url), (Completion{false, false, c.response}));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(config->GetInt("z_1", 0), 2);
    EXPECT_EQ(lines.Count(eng::LogLevel::Warning, "remote"), 1u);
    EXPECT_FALSE(lines.Contains("SECRET")) << "an address's query string reached the log";
    config->WaitForCacheWrite();
    EXPECT_EQ(ReadAll(config->CachePath()), R"({"z_1":2})") << "the cache keeps the earlier values";
  }
}

TEST_F(RemoteConfigTest, TheDeepestAllowedDocumentIsKeptAndCachedCompactly) {
  auto config = MakeConfig(m_log);
  const std::string body = Nested(eng::RemoteConfig::kMaxDepth);
  m_server.SetReply(LoopbackServer::Answer(200, body));
  EXPECT_EQ(FetchAndWait(*config, m_log, m_server.Url("/config")), (Completion{true, true, 200}));
  EXPECT_TRUE(config->Has("a"));
  config->WaitForCacheWrite();
  EXPECT_EQ(ReadAll(config->CachePath()), body) << "no indentation: the cache is as small as the answer";

  auto next = MakeConfig(m_log);
  ASSERT_TRUE(next->LoadCache());
  EXPECT_TRUE(next->Has("a"));
}

// A cache left by an older build from a hostile answer: refused without a crash or a long read.
TEST_F(RemoteConfigTest, AnOversizedOrTooDeepCacheIsRefused) {
  for (const std::string& text : {Nested(20'000), Large(eng::RemoteConfig::kMaxDocumentBytes + 100)}) {
    std::filesystem::create_directories(m_dir.File("data"));
    std::ofstream(m_dir.File("data/remote_config.json")) << text;
    auto config = MakeConfig(m_log);
    svctest::LogCapture lines;
    EXPECT_FALSE(config->LoadCache());
    EXPECT_EQ(lines.Count(eng::LogLevel::Warning, "remote"), 1u);
    EXPECT_FALSE(config->Has("a") || config->Has("k0"));
  }
}

TEST(RemoteConfigTimeout, TheBuildSettingIsHonouredWithinSaneBounds) {
  const std::pair<const char*, double> cases[] = {
      {R"({"remote_config_timeout_seconds": 5})", 5},       {R"({"remote_config_timeout_seconds": "3"})", 3},
      {R"({})", eng::RemoteConfig::kDefaultTimeoutSeconds}, {R"({"remote_config_timeout_seconds": 0})", 10},
      {R"({"remote_config_timeout_seconds": -2})", 10},     {R"({"remote_config_timeout_seconds": 100000})", 10},
      {R"({"remote_config_timeout_seconds": "soon"})", 10},
  };
  for (const auto& [text, seconds] : cases) {
    eng::Settings settings;
    svctest::LogCapture quiet;
    ASSERT_TRUE(settings.LoadText(text, "test"));
    EXPECT_EQ(eng::RemoteConfig::TimeoutSeconds(settings), seconds) << text;
  }
}

TEST_F(RemoteConfigTest, NoAddressOrNoNetworkCompletesWithZeroOnTheMainLoop) {
  auto config = MakeConfig(m_log);
  svctest::LogCapture lines;
  config->Fetch("", 1.0);
  EXPECT_TRUE(m_log.empty()) << "the completion waits for the main loop";
  eng::MainQueue::RunPending();
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_EQ(m_log[0], (Completion{false, false, 0}));

  std::vector<Completion> offlineLog;
  eng::RemoteConfig offline(nullptr);
  offline.SetCompletion([&](bool f, bool c, int r) { offlineLog.push_back({f, c, r}); });
  offline.Fetch("https://cfg.example.invalid/", 1.0);
  eng::MainQueue::RunPending();
  ASSERT_EQ(offlineLog.size(), 1u);
  EXPECT_EQ(offlineLog[0], (Completion{false, false, 0}));
}

TEST_F(RemoteConfigTest, CacheGivesValuesAtTheNextStartBeforeAnyAnswer) {
  {
    auto first = MakeConfig(m_log);
    EXPECT_FALSE(first->LoadCache()) << "no cache on a first start";
    m_server.SetReply(LoopbackServer::Answer(200, R"({"inapp_rate_level_android": 7})"));
    FetchAndWait(*first, m_log, m_server.Url());
  }
  std::vector<Completion> log;
  auto second = MakeConfig(log);
  EXPECT_EQ(second->GetInt("inapp_rate_level_android", 0), 0);
  ASSERT_TRUE(second->LoadCache());
  EXPECT_EQ(second->GetInt("inapp_rate_level_android", 0), 7);
  EXPECT_TRUE(log.empty());

  // Offline on this start: the cached values stay.
  svctest::RefusingPort refusing;
  svctest::LogCapture quiet;
  EXPECT_EQ(FetchAndWait(*second, log, refusing.Url()), (Completion{false, false, 0}));
  EXPECT_EQ(second->GetInt("inapp_rate_level_android", 0), 7);

  // The same document from the server is no change.
  EXPECT_EQ(FetchAndWait(*second, log, m_server.Url()), (Completion{true, false, 200}));
}

TEST_F(RemoteConfigTest, DamagedCacheIsIgnoredWithOneLine) {
  std::filesystem::create_directories(m_dir.File("data"));
  std::ofstream(m_dir.File("data/remote_config.json")) << "{\"half\": ";
  auto config = MakeConfig(m_log);
  svctest::LogCapture lines;
  EXPECT_FALSE(config->LoadCache());
  EXPECT_EQ(lines.Count(eng::LogLevel::Warning, "remote"), 1u);
  EXPECT_FALSE(config->Has("half"));
}

TEST_F(RemoteConfigTest, ConfigDestroyedBeforeItsAnswerIsDeliveredIsNotCalled) {
  m_server.SetReply(LoopbackServer::Answer(200, R"({"a": 1})"));
  {
    auto config = MakeConfig(m_log);
    config->Fetch(m_server.Url(), 2.0);
    // Let the answer reach the main queue without running it, then drop the config.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (eng::MainQueue::PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(eng::MainQueue::PendingCount(), 1u);
  }
  eng::MainQueue::RunPending();
  EXPECT_TRUE(m_log.empty());
}

struct LooseCase {
  const char* json;  // the value as it arrives
  std::optional<int> asInt;
  std::optional<float> asFloat;
  std::optional<bool> asBool;
  std::optional<std::string> asString;
};

TEST_F(RemoteConfigTest, LooselyTypedValuesReadAsTheAskedTypeOrTheDefault) {
  const LooseCase cases[] = {
      {"12", 12, 12.0f, std::nullopt, "12"},
      {"\"12\"", 12, 12.0f, std::nullopt, "12"},
      {"\" 12 \"", 12, 12.0f, std::nullopt, " 12 "},
      {"-3", -3, -3.0f, std::nullopt, "-3"},
      {"1.5", std::nullopt, 1.5f, std::nullopt, "1.5"},
      {"\"1.5\"", std::nullopt, 1.5f, std::nullopt, "1.5"},
      {"12.0", 12, 12.0f, std::nullopt, "12.0"},
      {"\"abc\"", std::nullopt, std::nullopt, std::nullopt, "abc"},
      {"\"12abc\"", std::nullopt, std::nullopt, std::nullopt, "12abc"},
      {"\"\"", std::nullopt, std::nullopt, std::nullopt, ""},
      {"1e20", std::nullopt, 1e20f, std::nullopt, "1e+20"},
      {"1e300", std::nullopt, std::nullopt, std::nullopt, "1e+300"},
      {"2147483648", std::nullopt, 2147483648.0f, std::nullopt, "2147483648"},
      {"\"NaN\"", std::nullopt, std::nullopt, std::nullopt, "NaN"},
      {"\"inf\"", std::nullopt, std::nullopt, std::nullopt, "inf"},
      {"true", std::nullopt, std::nullopt, true, "true"},
      {"false", std::nullopt, std::nullopt, false, "false"},
      {"\"true\"", std::nullopt, std::nullopt, true, "true"},
      {"\"FALSE\"", std::nullopt, std::nullopt, false, "FALSE"},
      {"\"1\"", 1, 1.0f, true, "1"},
      {"0", 0, 0.0f, false, "0"},
      {"2", 2, 2.0f, std::nullopt, "2"},
      {"\"yes\"", std::nullopt, std::nullopt, std::nullopt, "yes"},
      {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"[1]", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"{\"a\": 1}", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const LooseCase& c : cases) {
    SCOPED_TRACE(c.json);
    std::vector<Completion> log;
    auto config = MakeConfig(log);
    config->CompleteLocally(nlohmann::json{{"v", nlohmann::json::parse(c.json)}}, 200);
    EXPECT_TRUE(config->Has("v"));
    EXPECT_EQ(config->GetInt("v", -99), c.asInt.value_or(-99));
    EXPECT_EQ(config->GetFloat("v", -9.5f), c.asFloat.value_or(-9.5f));
    EXPECT_EQ(config->GetBool("v", true), c.asBool.value_or(true));
    EXPECT_EQ(config->GetBool("v", false), c.asBool.value_or(false));
    EXPECT_EQ(config->GetString("v", "def"), c.asString.value_or("def"));
  }
}

TEST_F(RemoteConfigTest, CompleteLocallyStandsInForAServerAnswer) {
  auto config = MakeConfig(m_log);
  config->CompleteLocally(nlohmann::json{{"z_4", "17"}}, 200);
  ASSERT_EQ(m_log.size(), 1u) << "the harness chooses the moment: the completion runs at once";
  EXPECT_EQ(m_log[0], (Completion{true, true, 200}));
  EXPECT_EQ(config->GetInt("z_4", 0), 17);
  svctest::LogCapture quiet;
  config->CompleteLocally(nlohmann::json::array(), 200);
  config->CompleteLocally(nlohmann::json{{"z_4", 1}}, 0);
  ASSERT_EQ(m_log.size(), 3u);
  EXPECT_EQ(m_log[1], (Completion{false, false, 200}));
  EXPECT_EQ(m_log[2], (Completion{false, false, 0}));
  EXPECT_EQ(config->GetInt("z_4", 0), 17);
}

}  // namespace

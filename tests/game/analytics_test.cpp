// Analytics facades with fake service clients: held-back delivery, parameter typing, the
// purchase event, milestones, start-up order; then the event-log client against a file and a
// loopback collector.
#include "base/analytics.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/game_services.h"
#include "base/analytics_trace.h"
#include "base/core_config.h"
#include "base/fb_man.h"
#include "base/firebase_man.h"
#include "base/game_analytics.h"
#include "base/log_clients.h"
#include "base/ya_metrica.h"
#include "engine/core/log.h"
#include "engine/core/main_loop.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"
#include "scratch_store.h"
#include "services/loopback_server.h"

namespace {

using qp::Params;
using qp::ParamValue;

// A recorded call or trace entry. The defaulted comparison covers all three fields, so a test can
// compare whole vectors of calls with one EXPECT_EQ. In the fakes `what` is the kind of call
// ("log", "activate"); in the fixture's trace it is the facade or stage that reported.
struct Call {
  std::string what;
  std::string name;
  Params params;
  bool operator==(const Call&) const = default;
};

// Keeps the dependency callback instead of answering it, so the test decides when the check ends,
// with which status and on which thread.
class FakeAppAnalytics : public qp::AppAnalyticsClient {
 public:
  void CheckAndFixDependencies(DependencyCallback done) override {
    // Null except in the start-order test, where the three fakes share one journal so that their
    // starts can be put in sequence.
    if (journal) journal->push_back("app analytics");
    pending = std::move(done);
  }
  void SetSessionTimeout(double seconds) override { timeout = seconds; }
  void LogEvent(const std::string& name, const Params& params) override { calls.push_back({"log", name, params}); }
  // Completes the check the way the service does: from a worker thread.
  void CompleteOnWorker(DependencyStatus status) {
    // CheckAndFixDependencies must have run first, since `pending` holds nothing until then. The
    // join means the callback has returned before the test goes on, so what it did on the worker
    // can be read without a race.
    std::thread([this, status] { pending(status); }).join();
  }
  DependencyCallback pending;
  // Atomic because readiness is reported from a worker thread, which may be the one that sets it.
  std::atomic<double> timeout{0};
  std::vector<Call> calls;
  std::vector<std::string>* journal = nullptr;  // which service was started, across the fakes
};

// Flattens each call into one line of text, so call order and arguments are checked together
// against a list of strings.
class FakeAttribution : public qp::AttributionClient {
 public:
  void Init(const std::string& key, const std::string& appId) override {
    if (journal) journal->push_back("attribution");
    calls.push_back("init " + key + " " + appId);
  }
  void StartDataCollection() override { calls.push_back("start"); }
  void StartAdRevenue() override { calls.push_back("adrevenue"); }
  void SendEvent(const std::string& name, const qp::StrParams& params) override {
    // Parameters follow the name as " key=value": name level_10_start with level 10 gives "event
    // level_10_start level=10".
    std::string line = "event " + name;
    for (const auto& [k, v] : params) line += " " + k + "=" + v;
    calls.push_back(line);
  }
  std::vector<std::string> calls;
  std::vector<std::string>* journal = nullptr;
};

// `ready` and `pending` are independent here: calling `pending` does not make the service ready. A
// test can thereby play a start that reports back without having succeeded.
class FakeSocial : public qp::SocialClient {
 public:
  bool IsInitialized() const override { return ready; }
  void Init(std::function<void()> done) override {
    if (journal) journal->push_back("social");
    ++inits;
    pending = std::move(done);
  }
  void ActivateApp() override { calls.push_back({"activate", "", {}}); }
  void LogAppEvent(const std::string& name, const Params& params) override { calls.push_back({"log", name, params}); }
  bool ready = false;
  int inits = 0;
  std::function<void()> pending;
  std::vector<Call> calls;
  std::vector<std::string>* journal = nullptr;
};

// Puts fakes behind the static facades and collects the trace and the log lines. Nothing is ready
// at the start: a test calls MakeReady for app analytics, Analytics::Initialize for attribution,
// and sets `social.ready` for the social service.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The facades are static and outlive a single test, so what an earlier one left is cleared
    // before the fakes go in.
    qp::FireBaseMan::Reset();
    qp::Analytics::Reset();
    qp::FireBaseMan::SetClient(&app);
    qp::Analytics::SetAttributionClient(&attribution);
    qp::FBMan::SetClient(&social);
    qp::AnalyticsTrace::SetSink([this](const char* via, const std::string& name, const Params& p) {
      trace.push_back({via, name, p});
    });
    eng::SetLogSink([this](eng::LogLevel level, std::string_view tag, std::string_view msg) {
      logs.push_back(std::string(tag) + ": " + std::string(msg));
    });
  }
  void TearDown() override {
    // Work still queued may end in the fakes or in the sinks, so it runs while they exist. The two
    // sinks capture `this` and have to be replaced before the fixture is destroyed.
    eng::MainQueue::RunPending();
    qp::FireBaseMan::Reset();
    qp::Analytics::Reset();
    qp::FBMan::SetClient(nullptr);
    qp::AnalyticsTrace::SetSink({});
    eng::SetLogSink({});
  }
  // Init hands the callback to the fake, then the worker completes it. The main queue is not
  // pumped here, and tests rely on IsInitialized being true right after this.
  void MakeReady() {
    qp::FireBaseMan::Init();
    app.CompleteOnWorker(qp::AppAnalyticsClient::DependencyStatus::Available);
  }
  // Entries reported under one name, in the order they came; the trace mixes the facades with the
  // "delivered" stage.
  std::vector<Call> Traced(const std::string& via) const {
    std::vector<Call> out;
    for (const Call& c : trace)
      if (c.what == via) out.push_back(c);
    return out;
  }

  FakeAppAnalytics app;
  FakeAttribution attribution;
  FakeSocial social;
  std::vector<Call> trace;  // what = via
  std::vector<std::string> logs;
};

// Events sent before readiness are queued, and it is the next event after readiness, not readiness
// itself, that flushes the queue.
TEST_F(AnalyticsTest, HeldBackEventsGoOutInOrderAheadOfTheNextEvent) {
  qp::YaMetrica::SendEvent("e1");
  qp::YaMetrica::SendEvent("e2", "day", 0);
  qp::YaMetrica::SendEvent("e3", "result", "win");
  EXPECT_EQ(qp::FireBaseMan::LaterEventCount(), 3u);

  MakeReady();
  EXPECT_TRUE(qp::FireBaseMan::IsInitialized());
  EXPECT_EQ(app.timeout.load(), 300.0);
  EXPECT_TRUE(app.calls.empty()) << "being ready sends nothing by itself";

  qp::YaMetrica::SendEvent("e4");
  // Three held back plus e4: the queue goes out first, so the names run e1 to e4.
  ASSERT_EQ(app.calls.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(app.calls[i].name, "e" + std::to_string(i + 1));
  EXPECT_EQ(qp::FireBaseMan::LaterEventCount(), 0u);
  EXPECT_EQ(app.calls[1].params, (Params{{"day", 0}}));

  const auto delivered = Traced("delivered");
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ(delivered[3].name, "e4");
  // The facade traces an event when it is sent, "delivered" when it reaches the client. Both count
  // four here, and neither counts a held-back event twice.
  EXPECT_EQ(Traced("YaMetrica").size(), 4u);
  qp::YaMetrica::SendEvent("e5");
  EXPECT_EQ(app.calls.size(), 5u);
}

TEST_F(AnalyticsTest, FailedDependencyCheckIsLoggedOnceAndEventsKeepWaiting) {
  qp::FireBaseMan::Init();
  // Any status other than Available has to leave the facade uninitialized; the events sent below
  // then pile up without reaching the client.
  app.CompleteOnWorker(qp::AppAnalyticsClient::DependencyStatus::UnavailableMissing);
  // Whatever the worker's report put on the main queue has to run before the log lines are
  // counted.
  eng::MainQueue::RunPending();
  EXPECT_FALSE(qp::FireBaseMan::IsInitialized());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("UnavailableMissing"), std::string::npos);
  for (int i = 0; i < 50; ++i) qp::YaMetrica::SendEvent("level_start", "level", i);
  EXPECT_EQ(qp::FireBaseMan::LaterEventCount(), 50u);
  EXPECT_TRUE(app.calls.empty());
}

// A value's type on delivery follows from how it reads as text, not from the type the caller used.
// The facade's own trace is taken before that conversion.
TEST_F(AnalyticsTest, DeliveredParametersAreTypedByTheirTextForm) {
  struct Case {
    ParamValue sent;
    ParamValue delivered;
  };
  // 2147483648 is one past the largest 32-bit integer, so it arrives as a float, while "42" fits
  // and arrives as an integer. "NaN" and "inf" stay text, although common number parsers accept
  // them.
  const Case cases[] = {
      {0, 0},
      {-17, -17},
      {std::string("win"), std::string("win")},
      {true, std::string("True")},
      {false, std::string("False")},
      {12.5f, 12.5f},
      {3.0f, 3},                // a whole float reads as an integer
      {3.0e9f, 3.0e9f},         // whole, but beyond 32 bits
      {std::string("42"), 42},  // numeric text becomes a number
      {std::string("2.25"), 2.25f},
      {std::string("2147483648"), 2147483648.0f},
      {std::string("1e3"), 1000.0f},
      {std::string("NaN"), std::string("NaN")},
      {std::string("inf"), std::string("inf")},
      {std::string("12 apples"), std::string("12 apples")},
      {std::string(""), std::string("")},
  };
  MakeReady();
  Params sent;
  Params expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // All cases travel in one event under p0, p1 and so on, so a mismatch can be traced to its
    // row: "42" is sent as p8 and expected back as the integer 42.
    sent.Add("p" + std::to_string(i), cases[i].sent);
    expected.Add("p" + std::to_string(i), cases[i].delivered);
  }
  qp::YaMetrica::SendEvent("typed", sent);
  ASSERT_EQ(app.calls.size(), 1u);
  EXPECT_EQ(app.calls[0].params, expected);
  EXPECT_EQ(Traced("delivered")[0].params, expected);
  EXPECT_EQ(Traced("YaMetrica")[0].params, sent) << "the facade trace shows what the caller sent";
}

// The variadic form takes name and value in turn and boxes each value by its C++ type, with both a
// literal and a std::string ending up as text.
TEST_F(AnalyticsTest, PairFormsKeepArgumentOrderAndStrStrBoxesText) {
  MakeReady();
  qp::YaMetrica::SendEvent("five", "a", 1, "b", 2.5f, "c", true, "d", "x", "e", std::string("y"));
  const Params five{{"a", 1}, {"b", 2.5f}, {"c", true}, {"d", std::string("x")}, {"e", std::string("y")}};
  EXPECT_EQ(Traced("YaMetrica")[0].params, five);
  qp::YaMetrica::SendEventStrStr("strs", {{"z", "1"}, {"a", "b"}});
  // Index 1, because the "five" event was delivered first. Text pairs go through the same typing
  // on delivery: "1" arrives as the integer 1, "b" stays text.
  EXPECT_EQ(app.calls[1].params, (Params{{"z", 1}, {"a", std::string("b")}}));
  // The opposite direction: every value becomes text, with true written as "True" and 2.5 without
  // trailing zeros.
  EXPECT_EQ(qp::Analytics::ToStrStr(five),
            (qp::StrParams{{"a", "1"}, {"b", "2.5"}, {"c", "True"}, {"d", "x"}, {"e", "y"}}));
}

// Purchases are not queued like other events: one sent before readiness is lost.
TEST_F(AnalyticsTest, PurchaseIsDroppedBeforeReadyAndTypedAfter) {
  qp::FireBaseMan::SendEventPurchase("unit-1", "net", "DE", 0.0125, "USD");
  EXPECT_EQ(qp::FireBaseMan::LaterEventCount(), 0u);
  MakeReady();
  qp::YaMetrica::SendEvent("after");
  // Only "after" arrives. Had the early purchase been held back, this event would have flushed it
  // too and the count would be two.
  ASSERT_EQ(app.calls.size(), 1u);
  qp::FireBaseMan::SendEventPurchase("unit-1", "net", "DE", 0.0125, "USD");
  ASSERT_EQ(app.calls.size(), 2u);
  EXPECT_EQ(app.calls[1].name, "purchase");
  // The revenue is passed as a double but delivered as a float, and the country argument goes out
  // under "location".
  const Params expected{{"value", 0.0125f},
                        {"currency", std::string("USD")},
                        {"adUnitIdentifier", std::string("unit-1")},
                        {"networkName", std::string("net")},
                        {"location", std::string("DE")}};
  EXPECT_EQ(app.calls[1].params, expected);
}

TEST_F(AnalyticsTest, LevelMilestonesGoOnlyForTheListedLevels) {
  // Without this the milestones would be held back and the list below would stay empty. The clear
  // that follows drops the three start-up calls, leaving only events.
  qp::Analytics::Initialize();  // consent settled
  attribution.calls.clear();
  // 700, 0 and -10 are multiples of ten as well, so a rule based on divisibility would fail here;
  // only membership in the list counts.
  for (int level : {1, 9, 10, 11, 20, 600, 700, 0, -10}) qp::GameAnalytics::SendLevelStartCounter(level);
  EXPECT_EQ(attribution.calls,
            (std::vector<std::string>{"event level_10_start level=10", "event level_20_start level=20",
                                      "event level_600_start level=600"}));
  const auto traced = Traced("GameAnalytics");
  ASSERT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced[0].params, (Params{{"level", std::string("10")}})) << "the level goes as text";
  attribution.calls.clear();
  // Each listed level yields exactly one event, so this also pins the length of the list: adding
  // or removing a milestone means changing the 14.
  for (int level : qp::GameAnalytics::kMilestoneLevels) qp::GameAnalytics::SendLevelStartCounter(level);
  EXPECT_EQ(attribution.calls.size(), 14u);
}

// A level started while the consent form is up (a first start on a stored level 10) reaches
// neither the attribution client nor the trace until the consent step completes; then the
// waiting milestones go, in order, after the service's start.
TEST_F(AnalyticsTest, MilestonesWaitForConsentAndGoInOrderAtTheStart) {
  qp::GameAnalytics::SendLevelStartCounter(10);
  qp::GameAnalytics::SendLevelStartCounter(11);
  qp::GameAnalytics::SendLevelStartCounter(20);
  EXPECT_TRUE(attribution.calls.empty());
  EXPECT_TRUE(Traced("GameAnalytics").empty());
  qp::Analytics::Initialize();
  // Three start-up calls plus two milestones; level 11 is not listed and was never queued.
  ASSERT_EQ(attribution.calls.size(), 5u);
  EXPECT_EQ(attribution.calls[3], "event level_10_start level=10") << "after init, start and adrevenue";
  EXPECT_EQ(attribution.calls[4], "event level_20_start level=20");
  EXPECT_EQ(Traced("GameAnalytics").size(), 2u);
  qp::Analytics::Initialize();
  EXPECT_EQ(Traced("GameAnalytics").size(), 2u) << "delivered once";
}

TEST_F(AnalyticsTest, AnalyticsOnlyEventsReachNoService) {
  // Both services are made ready first, so an empty call list shows that these events are not
  // routed there, not that they are waiting.
  MakeReady();
  social.ready = true;
  qp::Analytics::SendEvent("QUALITY_SWITCH", "fps", 24.5f, "level", 1);
  qp::Analytics::SendEvent("LEVEL_START");
  EXPECT_TRUE(app.calls.empty());
  EXPECT_TRUE(attribution.calls.empty());
  EXPECT_TRUE(social.calls.empty());
  const auto traced = Traced("Analytics");
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0].params, (Params{{"fps", 24.5f}, {"level", 1}}));
}

// CoreConfig::Load must come before Initialize, which takes the key and the app id from
// CoreConfig.
TEST_F(AnalyticsTest, InitializeStartsAttributionWithTheConfiguredKeys) {
  eng::Settings settings;
  ASSERT_TRUE(settings.LoadText(R"({"store_app_id_ios":"1234567890","attribution_sdk_key":"abcDEF1234567890ghiJKL",
                                    "flurry_ios_key":"short"})",
                                "test"));
  qp::CoreConfig::Load(settings);
  EXPECT_EQ(qp::CoreConfig::AppID_IOS, "1234567890");
  ASSERT_EQ(logs.size(), 1u) << "the malformed key is named, its value never shown";
  EXPECT_NE(logs[0].find("flurry_ios_key"), std::string::npos);
  // "short" is the rejected value itself; finding it in the log would mean that a key had been
  // written out.
  EXPECT_EQ(logs[0].find("short"), std::string::npos);

  EXPECT_FALSE(qp::Analytics::IsInitialized());
  qp::Analytics::Initialize();
  EXPECT_TRUE(qp::Analytics::IsInitialized());
  EXPECT_EQ(attribution.calls,
            (std::vector<std::string>{"init abcDEF1234567890ghiJKL 1234567890", "start", "adrevenue"}));
}

// Starting twice must run each service once. The fakes journal the moment they are asked to start,
// so the order holds even though neither app analytics nor social ever reports back here.
TEST_F(AnalyticsTest, OutsideServicesStartAttributionFirstThenAppAnalyticsThenSocialOnce) {
  qp::testing::ScratchStore scratch;
  eng::Settings settings;
  eng::Scene scene;
  eng::MainLoop loop(scene);
  {
    qp::GameServices services({scratch.store, scratch.clock, scratch.remote, settings, nullptr, loop, scratch.dir});
    // The services made their own clients; watch the start through the fakes instead.
    std::vector<std::string> journal;
    app.journal = &journal;
    attribution.journal = &journal;
    social.journal = &journal;
    // This has to follow the construction of GameServices, which installs clients of its own over
    // the ones from SetUp.
    qp::FireBaseMan::SetClient(&app);
    qp::Analytics::SetAttributionClient(&attribution);
    qp::FBMan::SetClient(&social);

    services.StartOutsideServices();
    services.StartOutsideServices();
    EXPECT_EQ(journal, (std::vector<std::string>{"attribution", "app analytics", "social"}));
    EXPECT_TRUE(services.OutsideServicesStarted());
  }
}

TEST_F(AnalyticsTest, SocialServiceActivatesOnceReadyAndLogsOnlyWhenReady) {
  // Not ready, so the client gets nothing and the event is not kept for later. The facade still
  // traces it, which is why two FBMan entries are expected at the end though one event was logged.
  qp::FBMan::Instance().SendEvent("early");
  EXPECT_TRUE(social.calls.empty());
  qp::FBMan::Instance().InitFB();
  ASSERT_EQ(social.inits, 1);
  social.pending();  // reported back, but not ready: no activation
  EXPECT_TRUE(social.calls.empty());
  social.ready = true;
  // With the service ready, InitFB goes straight to activation, which accounts for the "activate"
  // entry ahead of "shop".
  qp::FBMan::Instance().InitFB();
  EXPECT_EQ(social.inits, 1) << "a ready service is not started again";
  qp::FBMan::Instance().SendEvent("shop", Params{{"skin", 3}});
  EXPECT_EQ(social.calls, (std::vector<Call>{{"activate", "", {}}, {"log", "shop", Params{{"skin", 3}}}}));
  EXPECT_EQ(Traced("FBMan").size(), 2u);
}

// --- the event-log client ------------------------------------------------------------------

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qp-evlog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Retry pauses and waiting times are measured on engine time, which the tests move with
    // Advance instead of sleeping.
    eng::Time::Reset();
    eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {});
  }
  void TearDown() override {
    eng::SetLogSink({});
    std::filesystem::remove_all(dir);
  }
  // Lets background work finish: pumps the main queue every 10 ms, at most 300 times, so about 3
  // seconds. It returns false when the condition never came true, so callers assert the result to
  // stop a hang from passing as success.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      eng::MainQueue::RunPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    eng::MainQueue::RunPending();
    return done();
  }
  // A file that is missing gives an empty list, and a last line without a newline is still
  // returned.
  std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::string dir;
};

TEST_F(EventLogTest, AppClientReportsItsCheckAtTheNextFrameAndAppendsTypedLines) {
  qp::EventLog::Config config;
  // SetUp makes only `dir`, so the client has to create the "analytics" folder itself.
  config.path = dir + "/analytics/app_events.jsonl";
  config.clientName = "app_analytics";
  // No HTTP service is passed, so this client only writes its file.
  qp::LogAppAnalyticsClient client(config, nullptr);
  int status = -1, calls = 0;
  std::thread::id caller = std::this_thread::get_id(), reporter;
  client.CheckAndFixDependencies([&](qp::AppAnalyticsClient::DependencyStatus s) {
    reporter = std::this_thread::get_id();
    status = int(s);
    ++calls;
  });
  // Never inside the call, and exactly at the next frame's start however the worker is
  // scheduled: the frame a run becomes ready on is the same in every run.
  EXPECT_EQ(calls, 0);
  // Stands in for the start of the next frame. The callback runs inside this call, hence on the
  // test's own thread.
  eng::MainQueue::RunPending();
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(reporter, caller);
  EXPECT_EQ(status, int(qp::AppAnalyticsClient::DependencyStatus::Available));

  client.LogEvent("level_start", Params{{"level", 3}, {"fps", 59.5f}, {"result", std::string("win")}});
  client.LogEvent("second", Params{});
  const auto lines = Lines(config.path);
  ASSERT_EQ(lines.size(), 2u);
  // The ordered parser keeps the keys as written. The plain one sorts them, and the dump below
  // would then read fps, level, result.
  const auto first = nlohmann::ordered_json::parse(lines[0]);
  EXPECT_EQ(first["seq"], 1);
  EXPECT_EQ(first["name"], "level_start");
  EXPECT_EQ(first["params"].dump(), R"({"level":3,"fps":59.5,"result":"win"})");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["seq"], 2);
}

TEST_F(EventLogTest, UnwritableFolderReportsUnavailable) {
  const std::string blocker = dir + "/file";
  std::ofstream(blocker) << "x";
  qp::EventLog::Config config;
  config.path = blocker + "/events.jsonl";  // a folder under a plain file cannot exist
  qp::LogAppAnalyticsClient client(config, nullptr);
  // -1 means no answer yet; the wait below ends on any real status.
  std::atomic<int> status{-1};
  client.CheckAndFixDependencies([&](qp::AppAnalyticsClient::DependencyStatus s) { status = int(s); });
  ASSERT_TRUE(PumpUntil([&] { return status.load() >= 0; }));
  EXPECT_NE(status.load(), int(qp::AppAnalyticsClient::DependencyStatus::Available));
}

// One batch goes through its whole life: it fills, fails, waits out the pause and succeeds. The
// file is written independently of all this.
TEST_F(EventLogTest, BatchesUploadAndAFailedBatchIsRetriedAfterAPause) {
  svctest::LoopbackServer server;
  server.SetReply(svctest::LoopbackServer::Answer(500, "busy"));
  eng::Http http;
  qp::EventLog::Config config;
  config.path = dir + "/attribution.jsonl";
  config.clientName = "attribution";
  config.uploadUrl = server.Url("/collect");
  config.apiKey = "k-123";
  config.batchSize = 3;
  config.retrySeconds = 15;
  qp::EventLog log(config, &http);

  log.Append({{"name", "a"}});
  log.Append({{"name", "b"}});
  EXPECT_FALSE(log.UploadInFlight()) << "a short batch waits";
  // The third event fills the batch of 3, and Append starts the upload itself, with no EndFrame
  // needed.
  log.Append({{"name", "c"}});
  EXPECT_TRUE(log.UploadInFlight());
  ASSERT_TRUE(PumpUntil([&] { return !log.UploadInFlight(); }));
  EXPECT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(log.PendingCount(), 3u) << "a failed batch is kept";
  const std::string request = server.LastRequest();
  EXPECT_NE(request.find("POST /collect"), std::string::npos);
  EXPECT_NE(request.find(R"("api_key":"k-123")"), std::string::npos);
  EXPECT_NE(request.find(R"("name":"c")"), std::string::npos);

  // 5 seconds are inside the 15-second pause. The further 11 below make 16, and the next EndFrame
  // retries.
  eng::Time::Advance(5);
  log.EndFrame();
  EXPECT_FALSE(log.UploadInFlight()) << "no retry before the pause is over";
  server.SetReply(svctest::LoopbackServer::Answer(200, "{}"));
  eng::Time::Advance(11);
  log.EndFrame();
  EXPECT_TRUE(log.UploadInFlight());
  ASSERT_TRUE(PumpUntil([&] { return !log.UploadInFlight(); }));
  EXPECT_EQ(server.RequestCount(), 2);
  EXPECT_EQ(log.PendingCount(), 0u);
  EXPECT_EQ(log.UploadedCount(), 3u);
  EXPECT_EQ(Lines(config.path).size(), 3u) << "the file keeps every line regardless of uploads";
}

// Age, not size, sends this event: 9 seconds are under the limit of 10, and another 1.5 make 10.5.
TEST_F(EventLogTest, ALoneEventIsUploadedOnceItHasWaitedLongEnough) {
  svctest::LoopbackServer server;
  server.SetReply(svctest::LoopbackServer::Answer(204, ""));
  eng::Http http;
  qp::EventLog::Config config;
  config.path = dir + "/social.jsonl";
  config.uploadUrl = server.Url("/c");
  config.maxWaitSeconds = 10;
  qp::EventLog log(config, &http);
  log.Append({{"name", "activate_app"}});
  eng::Time::Advance(9);
  log.EndFrame();
  EXPECT_FALSE(log.UploadInFlight());
  eng::Time::Advance(1.5f);
  log.EndFrame();
  ASSERT_TRUE(PumpUntil([&] { return log.UploadedCount() == 1; }));
  EXPECT_EQ(server.RequestCount(), 1);
}

// A cut line, left by a run that died or a disk that filled mid-write, stays one bad line: every
// record after it starts a line of its own and reads back whole.
TEST_F(EventLogTest, RecordsAfterACutLineStartOnALineOfTheirOwn) {
  qp::EventLog::Config config;
  config.path = dir + "/analytics.jsonl";
  // The second record has no newline at its end, so a plain append would join the next record to
  // it and spoil both.
  std::ofstream(config.path) << "{\"seq\":1,\"name\":\"whole\"}\n{\"seq\":2,\"na";
  {
    qp::EventLog log(config, nullptr);
    log.Append({{"name", "after_restart"}});
  }
  // The disk fills in the middle of a record (the file-size limit stands in for it), then has
  // room again.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills a process that writes past its file-size limit. Ignored, the
    // write fails with an error instead, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    qp::EventLog log(config, nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // back to this saved value without extra rights.
    const rlimit roomy = limit;
    // Leaves room for exactly 10 more bytes, which is the length checked for the cut record
    // further down.
    limit.rlim_cur = rlim_t(std::filesystem::file_size(config.path) + 10);
    setrlimit(RLIMIT_FSIZE, &limit);
    log.Append({{"name", "cut_by_a_full_disk"}});
    setrlimit(RLIMIT_FSIZE, &roomy);
    log.Append({{"name", "space_again"}});
    // Leaves without running destructors or the test framework's own exit work, which belongs to
    // the parent. The records must therefore have reached the file during Append.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child, for instance the file-size one.
  ASSERT_TRUE(WIFEXITED(status)) << status;

  const auto lines = Lines(config.path);
  // In order: the whole record, the cut one, after_restart, the 10 bytes cut by the limit, and
  // space_again.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "{\"seq\":2,\"na");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "after_restart");
  EXPECT_EQ(lines[3].size(), 10u) << "the cut record: as much as the disk took";
  EXPECT_EQ(nlohmann::json::parse(lines[4])["name"], "space_again");
}

// The value of one header in a raw request ("" when it has none).
std::string HeaderOf(const std::string& request, const std::string& name) {
  const size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // The 4 covers the line break before the name and the colon and space after it. Idempotency-Key
  // has 15 characters, so its value starts 19 past the match. The name is matched with its exact
  // case.
  const size_t start = at + 4 + name.size();
  return request.substr(start, request.find("\r\n", start) - start);
}

// The event names of an upload's body, in order.
std::vector<std::string> NamesOf(const std::string& request) {
  // The body begins right after the blank line that ends the headers, 4 characters past where it
  // is found.
  const auto body = nlohmann::json::parse(request.substr(request.find("\r\n\r\n") + 4));
  std::vector<std::string> names;
  for (const auto& e : body["events"]) names.push_back(e["name"]);
  return names;
}

// Events the collector has not taken by the end of a run go out on the next one, in order and
// once; a batch keeps its id across retries and runs, so a collector that answered but whose
// answer was lost can tell the repeat.
TEST_F(EventLogTest, UnsentEventsGoOutOnTheNextRunInOrderUnderAStableBatchId) {
  svctest::LoopbackServer server;
  eng::Http http;
  qp::EventLog::Config config;
  config.path = dir + "/analytics.jsonl";
  config.clientName = "app_analytics";
  config.uploadUrl = server.Url("/collect");
  config.batchSize = 3;
  std::string firstKey;
  {
    server.SetReply(svctest::LoopbackServer::Answer(500, "busy"));
    qp::EventLog log(config, &http);
    // The third event fills the batch and sends it; the 500 answer leaves all three waiting.
    for (const char* name : {"a", "b", "c"}) log.Append({{"name", name}});
    ASSERT_TRUE(PumpUntil([&] { return !log.UploadInFlight(); }));
    ASSERT_EQ(server.RequestCount(), 1);
    firstKey = HeaderOf(server.LastRequest(), "Idempotency-Key");
    EXPECT_EQ(firstKey.size(), 32u) << server.LastRequest();
    // Joins the queue during the retry pause, so it is not part of the batch that already has an
    // id.
    log.Append({{"name", "d"}});  // the process ends with four events unsent
  }
  server.SetReply(svctest::LoopbackServer::Answer(200, "{}"));
  {
    // The same path links the two runs: this log picks up a, b, c and d from what the first one
    // left on disk.
    qp::EventLog log(config, &http);
    EXPECT_EQ(log.PendingCount(), 4u);
    eng::Time::Advance(60);
    log.EndFrame();
    EXPECT_FALSE(log.UploadInFlight()) << "nothing goes out before this run's client records an event (consent)";
    // Makes five waiting events. The batch formed in the first run goes out unchanged, and d and e
    // are left for the next one.
    log.Append({{"name", "e"}});
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 2 && !log.UploadInFlight(); }));
    EXPECT_EQ(HeaderOf(server.LastRequest(), "Idempotency-Key"), firstKey) << "the same batch, the same id";
    EXPECT_EQ(NamesOf(server.LastRequest()), (std::vector<std::string>{"a", "b", "c"}));
    // Two events do not fill a batch of 3, so they go out by waiting time, checked in EndFrame.
    eng::Time::Advance(11);
    log.EndFrame();
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 3 && !log.UploadInFlight(); }));
    EXPECT_EQ(NamesOf(server.LastRequest()), (std::vector<std::string>{"d", "e"}));
    EXPECT_NE(HeaderOf(server.LastRequest(), "Idempotency-Key"), firstKey);
    EXPECT_EQ(log.PendingCount(), 0u);
  }
  qp::EventLog third(config, &http);
  EXPECT_EQ(third.PendingCount(), 0u) << "delivered once: nothing is left for a third run";
}

TEST_F(EventLogTest, WaitingEventsAreBoundedOldestFirstAndTheDropIsCounted) {
  svctest::RefusingPort refusing;
  eng::Http http;
  qp::EventLog::Config config;
  config.path = dir + "/analytics.jsonl";
  config.uploadUrl = refusing.Url("/collect");  // offline the whole run
  config.batchSize = 5;
  config.maxPending = 20;
  {
    qp::EventLog log(config, &http);
    for (int i = 0; i < 50; ++i) log.Append({{"name", "e" + std::to_string(i)}});
    EXPECT_LE(log.PendingCount(), 20u);
    // No event may vanish uncounted: each of the 50 is either still waiting or in the drop count.
    EXPECT_EQ(log.DroppedCount() + log.PendingCount(), 50u);
    ASSERT_TRUE(PumpUntil([&] { return !log.UploadInFlight(); }));
  }
  qp::EventLog next(config, &http);
  // Also guards the check at the end, which skips the first five entries and needs at least that
  // many.
  ASSERT_GE(next.PendingCount(), 10u);
  const auto lines = Lines(next.UnsentPath());
  // The unsent file must match the queue in length, since it is what the next run loads.
  ASSERT_EQ(lines.size(), next.PendingCount());
  EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], "e49") << "the newest are kept";
  // The batch under way when the run ended stays first, the rest in arrival order.
  std::vector<int> order;
  for (const auto& line : lines)
    order.push_back(std::stoi(nlohmann::json::parse(line)["name"].get<std::string>().substr(1)));
  // Names became numbers above ("e49" to 49). The first five, one batch, are skipped because drops
  // may have left a gap after them; the remainder must be ascending.
  EXPECT_TRUE(std::is_sorted(order.begin() + 5, order.end()));
}

}  // namespace

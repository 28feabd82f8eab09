// Network faults against the remote-configuration fetch and the connectivity probe: loopback
// servers that refuse, hang, close at once, answer garbage, trickle their answer, redirect or
// answer far too much. The call that starts a request returns before any answer (no frame waits
// on the network), frames go on while it is out, and every case ends by its timeout with a
// failed fetch (earlier values kept) or a probe that says not connected. Nothing here is timed:
// a server that answers only when told shows the call did not wait, a hang or a trickle that
// outlasts the guard below shows a timeout that was not applied.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "consent/network_status_provider.h"
#include "engine/core/main_queue.h"
#include "engine/services/http.h"
#include "engine/services/remote_config.h"
#include "services/loopback_server.h"
#include "tower_log_capture.h"

namespace qp {
namespace {

using svctest::LoopbackServer;
using Clock = std::chrono::steady_clock;

// Only a request that never ends reaches it: the timeouts under test are 1 and 5 s, and the
// trickling server takes far longer than this to finish its answer.
constexpr double kHangGuardSeconds = 30;

struct Fault {
  const char* name;
  std::optional<LoopbackServer::Reply> reply;  // none: nothing listens (refused)
  bool probeConnects;                          // a 2xx head answers the probe
};

std::vector<Fault> Faults(const std::string& refusedUrl) {
  return {
      {"refused", std::nullopt, false},
      {"hangs", LoopbackServer::Silent(), false},
      {"closes at once", LoopbackServer::Closing(), false},
      {"garbage", LoopbackServer::Raw("SSH-2.0-OpenSSH_9.2\r\n\x01\x02\xff\xfe garbage\r\n\r\n"), false},
      // 110 bytes of head and body at 0.3 s a byte: 33 s, past the guard.
      {"trickles past the timeout", LoopbackServer::Trickle(200, R"({"z_1_lvl_fill_main": 9})", 300), false},
      {"redirects", LoopbackServer::Answer(302, "", "Location: " + refusedUrl + "\r\n"), false},
      {"not json", LoopbackServer::Answer(200, "<html>captive portal</html>"), true},
      {"far too much", LoopbackServer::Answer(200, std::string(9u << 20, ' ')), true},
  };
}

// Pumps frames (the main queue's posted work and a frame's worth of sleep) until done holds;
// counts the frames. Fails the test if the guard runs out first.
int FramesUntil(const std::function<bool()>& done) {
  const auto start = Clock::now();
  int frames = 0;
  while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < kHangGuardSeconds) {
    eng::MainQueue::RunPending();
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done()) << "no answer: the request never ended";
  return frames;
}

void Frames(int n) {
  for (int i = 0; i < n; ++i) eng::MainQueue::RunPending();
}

struct ScratchDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("qp-netfault-" + std::to_string(::getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(NetworkFaults, RemoteFetchReturnsBeforeItsAnswerAndFramesGoOnMeanwhile) {
  // A timeout far beyond the test's pace: a Fetch that waited for the network would come back
  // only after it, with a failed fetch, since the server answers only once Fetch has returned.
  LoopbackServer server;
  server.SetReply(LoopbackServer::Held(200, R"({"z_1_lvl_fill_main": 9})"));
  ScratchDir dir;
  eng::Http http;
  eng::RemoteConfig config(&http);
  config.SetCacheDir(dir.path.string());
  std::optional<bool> fetched;
  config.SetCompletion([&](bool wasFetched, bool, int) { fetched = wasFetched; });
  config.Fetch(server.Url("/config"), 20.0);
  FramesUntil([&] { return server.RequestCount() == 1; });
  Frames(3);
  EXPECT_FALSE(fetched.has_value()) << "completed while its answer was held";
  server.Release();
  FramesUntil([&] { return fetched.has_value(); });
  EXPECT_EQ(fetched, true);
  EXPECT_EQ(config.GetInt("z_1_lvl_fill_main", 0), 9);
}

TEST(NetworkFaults, RemoteFetchFailsByItsTimeoutAndKeepsTheValuesItHad) {
  constexpr double kTimeout = 1.0;
  svctest::RefusingPort refusing;
  for (const Fault& f : Faults(refusing.Url("/moved"))) {
    SCOPED_TRACE(f.name);
    LoopbackServer server;
    if (f.reply) server.SetReply(*f.reply);
    const std::string url = f.reply ? server.Url("/config") : refusing.Url("/config");
    ScratchDir dir;
    eng::Http http;
    eng::RemoteConfig config(&http);
    config.SetCacheDir(dir.path.string());
    config.CompleteLocally(nlohmann::json{{"z_1_lvl_fill_main", 40}}, 200);
    std::optional<int> response;
    bool fetched = true;
    config.SetCompletion([&](bool wasFetched, bool, int r) {
      fetched = wasFetched;
      response = r;
    });
    testing::LogCapture lines;
    config.Fetch(url, kTimeout);
    EXPECT_FALSE(response.has_value()) << "completed inside Fetch, not on a later frame";
    FramesUntil([&] { return response.has_value(); });
    EXPECT_FALSE(fetched);
    EXPECT_EQ(config.GetInt("z_1_lvl_fill_main", 0), 40) << "the values it had are kept";
    EXPECT_FALSE(f.name == std::string("redirects") && response != 302) << "redirect not followed";
  }
}

TEST(NetworkFaults, ProbeReturnsBeforeItsAnswer) {
  LoopbackServer server;
  server.SetReply(LoopbackServer::Held(204, ""));
  eng::Http http;
  NetworkStatusProvider provider(&http, server.Url("/generate_204"));
  provider.SetTimeout(20.0);
  std::optional<InternetConnectionStatus> answer;
  provider.CheckConnection([&](InternetConnectionStatus s) { answer = s; });
  FramesUntil([&] { return server.RequestCount() == 1; });
  Frames(3);
  EXPECT_FALSE(answer.has_value()) << "answered while the server held its answer";
  server.Release();
  FramesUntil([&] { return answer.has_value(); });
  EXPECT_EQ(answer, InternetConnectionStatus::Connected);
}

TEST(NetworkFaults, ProbeSaysNotConnectedByItsTimeout) {
  svctest::RefusingPort refusing;
  for (const Fault& f : Faults(refusing.Url("/moved"))) {
    SCOPED_TRACE(f.name);
    LoopbackServer server;
    if (f.reply) server.SetReply(*f.reply);
    eng::Http http;
    NetworkStatusProvider provider(&http, f.reply ? server.Url("/generate_204") : refusing.Url("/generate_204"));
    std::optional<InternetConnectionStatus> answer;
    testing::LogCapture lines;
    provider.CheckConnection([&](InternetConnectionStatus s) { answer = s; });
    EXPECT_FALSE(answer.has_value()) << "answered inside CheckConnection, not on a later frame";
    FramesUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, f.probeConnects ? InternetConnectionStatus::Connected : InternetConnectionStatus::NotConnected);
  }
}

}  // namespace
}  // namespace qp

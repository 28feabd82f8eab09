// Network faults against the remote-configuration fetch and the connectivity probe: loopback
// servers that refuse, hang, close at once, answer garbage, trickle their answer, redirect or
// answer far too much. The call that starts a request returns at once (no frame waits on the
// network), frames go on while it is out, and every case ends by its timeout with a failed
// fetch (earlier values kept) or a probe that says not connected.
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

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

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
      {"trickles past the timeout", LoopbackServer::Trickle(200, R"({"z_1_lvl_fill_main": 9})", 300), false},
      {"redirects", LoopbackServer::Answer(302, "", "Location: " + refusedUrl + "\r\n"), false},
      {"not json", LoopbackServer::Answer(200, "<html>captive portal</html>"), true},
      {"far too much", LoopbackServer::Answer(200, std::string(9u << 20, ' ')), true},
  };
}

// Pumps frames (the main queue's posted work and a frame's worth of sleep) until done holds;
// counts the frames. Fails the test after `limit` seconds.
int FramesUntil(const std::function<bool()>& done, double limit) {
  const auto start = Clock::now();
  int frames = 0;
  while (!done() && Since(start) < limit) {
    eng::MainQueue::RunPending();
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done()) << "no answer within " << limit << " s";
  return frames;
}

TEST(NetworkFaults, RemoteFetchFailsInTimeAndKeepsTheValuesItHad) {
  constexpr double kTimeout = 1.0;
  svctest::RefusingPort refusing;
  for (const Fault& f : Faults(refusing.Url("/moved"))) {
    SCOPED_TRACE(f.name);
    LoopbackServer server;
    if (f.reply) server.SetReply(*f.reply);
    const std::string url = f.reply ? server.Url("/config") : refusing.Url("/config");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qp-netfault-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    eng::Http http;
    eng::RemoteConfig config(&http);
    config.SetCacheDir(dir.string());
    config.CompleteLocally(nlohmann::json{{"z_1_lvl_fill_main", 40}}, 200);
    std::optional<int> response;
    bool fetched = true;
    config.SetCompletion([&](bool wasFetched, bool, int r) {
      fetched = wasFetched;
      response = r;
    });
    testing::LogCapture lines;
    const auto start = Clock::now();
    config.Fetch(url, kTimeout);
    EXPECT_LT(Since(start), 0.25) << "Fetch returned only after the network";
    const int frames = FramesUntil([&] { return response.has_value(); }, kTimeout + 2.0);
    EXPECT_LT(Since(start), kTimeout + 1.5) << "ended by its timeout";
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(fetched);
    EXPECT_EQ(config.GetInt("z_1_lvl_fill_main", 0), 40) << "the values it had are kept";
    EXPECT_FALSE(f.name == std::string("redirects") && response != 302) << "redirect not followed";
    std::filesystem::remove_all(dir);
  }
}

TEST(NetworkFaults, ProbeSaysNotConnectedByItsTimeoutWithoutHoldingAFrame) {
  svctest::RefusingPort refusing;
  for (const Fault& f : Faults(refusing.Url("/moved"))) {
    SCOPED_TRACE(f.name);
    LoopbackServer server;
    if (f.reply) server.SetReply(*f.reply);
    eng::Http http;
    NetworkStatusProvider provider(&http, f.reply ? server.Url("/generate_204") : refusing.Url("/generate_204"));
    std::optional<InternetConnectionStatus> answer;
    testing::LogCapture lines;
    const auto start = Clock::now();
    provider.CheckConnection([&](InternetConnectionStatus s) { answer = s; });
    EXPECT_LT(Since(start), 0.25) << "CheckConnection returned only after the network";
    FramesUntil([&] { return answer.has_value(); }, NetworkStatusProvider::kTimeoutSeconds + 2.0);
    EXPECT_LT(Since(start), NetworkStatusProvider::kTimeoutSeconds + 1.5) << "ended by its timeout";
    EXPECT_EQ(answer, f.probeConnects ? InternetConnectionStatus::Connected : InternetConnectionStatus::NotConnected);
  }
}

}  // namespace
}  // namespace qp

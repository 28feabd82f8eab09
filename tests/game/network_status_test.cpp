// The connectivity probe against a server on 127.0.0.1: only a 2xx answer is a connection;
// redirects (not followed), error statuses, refused connections and an unset address are not.
// The harness's forced answer replaces the request.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "consent/network_status_provider.h"
#include "engine/core/main_queue.h"
#include "engine/services/http.h"
#include "services/loopback_server.h"
#include "tower_log_capture.h"

namespace qp {
namespace {

using svctest::LoopbackServer;

// These tests run the probe on real loopback sockets and turn its callback into a return value.
// The helper starts one check, then runs the main queue every 2 ms until the callback has stored
// an answer or 4 s have gone by. Without an answer it fails the running test and returns Unknown,
// so the caller's own comparison still has a value to work with. The tests choose a canned reply,
// a refusing port or a forced answer first, and afterwards read the server's request count to see
// whether the network was used.
InternetConnectionStatus Check(NetworkStatusProvider& provider) {
  std::optional<InternetConnectionStatus> answer;
  provider.CheckConnection([&](InternetConnectionStatus s) { answer = s; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (!answer && std::chrono::steady_clock::now() < until) {
    eng::MainQueue::RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(answer.has_value()) << "no answer in time";
  return answer.value_or(InternetConnectionStatus::Unknown);
}

TEST(NetworkStatusTest, OnlySuccessStatusesCountAsConnected) {
  LoopbackServer server;
  eng::Http http;
  NetworkStatusProvider provider(&http, server.Url("/generate_204"));
  // Until a first answer arrives the stored status is neither connected nor not connected.
  EXPECT_EQ(provider.ConnectionStatus(), InternetConnectionStatus::Unknown);
  struct Case {
    int status;
    std::string headers;
    InternetConnectionStatus expected;
  } cases[] = {
      {204, "", InternetConnectionStatus::Connected},
      {200, "", InternetConnectionStatus::Connected},
      {302, "Location: " + server.Url("/generate_204") + "\r\n", InternetConnectionStatus::NotConnected},
      {301, "Location: http://127.0.0.1:1/\r\n", InternetConnectionStatus::NotConnected},
      {404, "", InternetConnectionStatus::NotConnected},
      {503, "", InternetConnectionStatus::NotConnected},
  };
  // One provider serves all cases in turn, so each answer must replace the stored one: Connected
  // after the 200 has to become NotConnected after the 302.
  for (const Case& c : cases) {
    server.SetReply(LoopbackServer::Answer(c.status, "", c.headers));
    // The server counts over its whole life, hence the difference. The 302 points back at this
    // same server, so following it would add 2 instead of 1.
    const int before = server.RequestCount();
    EXPECT_EQ(Check(provider), c.expected) << c.status;
    EXPECT_EQ(provider.ConnectionStatus(), c.expected) << c.status;
    EXPECT_EQ(server.RequestCount(), before + 1) << c.status << ": a redirect is never followed";
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // check. The blank after the path rules out a longer path.
    EXPECT_EQ(server.LastRequest().rfind("HEAD /generate_204 ", 0), 0u);
  }
}

TEST(NetworkStatusTest, NoServerNoAddressAndTheForcedAnswer) {
  testing::LogCapture logs;
  eng::Http http;
  svctest::RefusingPort refused;
  NetworkStatusProvider provider(&http, refused.Url("/"));
  EXPECT_EQ(Check(provider), InternetConnectionStatus::NotConnected);

  NetworkStatusProvider noAddress(&http, "");
  EXPECT_EQ(Check(noAddress), InternetConnectionStatus::NotConnected);

  LoopbackServer server;
  server.SetReply(LoopbackServer::Answer(204, ""));
  NetworkStatusProvider forced(&http, server.Url("/"));
  // The server would answer 204, so NotConnected here can only come from the forced value.
  forced.SetForcedAnswer(false);
  EXPECT_EQ(Check(forced), InternetConnectionStatus::NotConnected);
  forced.SetForcedAnswer(true);
  EXPECT_EQ(Check(forced), InternetConnectionStatus::Connected);
  EXPECT_EQ(server.RequestCount(), 0) << "a forced answer sends nothing";
  forced.SetForcedAnswer(std::nullopt);
  EXPECT_EQ(Check(forced), InternetConnectionStatus::Connected);
  EXPECT_EQ(server.RequestCount(), 1);
}

// A probe page that never answers is "not connected" once the configured timeout is over (the
// helper waits 4 s, shorter than the 5 s default, so only the configured 0.3 s can answer).
TEST(NetworkStatusTest, ASilentProbePageTimesOutAfterTheConfiguredSeconds) {
  LoopbackServer server;
  server.SetReply(LoopbackServer::Silent());
  eng::Http http;
  NetworkStatusProvider provider(&http, server.Url("/generate_204"));
  EXPECT_EQ(provider.Timeout(), NetworkStatusProvider::kTimeoutSeconds);
  provider.SetTimeout(0.3);
  EXPECT_EQ(Check(provider), InternetConnectionStatus::NotConnected);
  // Zero brings back the default instead of keeping 0.3 or timing out at once.
  provider.SetTimeout(0);
  EXPECT_EQ(provider.Timeout(), NetworkStatusProvider::kTimeoutSeconds) << "no timeout is no setting";
}

TEST(NetworkStatusTest, AnswersForAProviderThatIsGoneAreDropped) {
  bool called = false;
  {
    NetworkStatusProvider provider;
    provider.SetForcedAnswer(true);
    // A forced answer is queued, not delivered inside the call. The provider dies before the queue
    // runs, and its callback must then stay silent.
    provider.CheckConnection([&](InternetConnectionStatus) { called = true; });
  }
  eng::MainQueue::RunPending();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qp

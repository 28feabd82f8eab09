// The HTTP client against a loopback server: statuses, methods, refused addresses, and a
// destructor that neither hangs on a silent server nor delivers late completions.
#include "engine/services/http.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/main_queue.h"
#include "services/loopback_server.h"
#include "services/service_test_util.h"

namespace {

using svctest::LoopbackServer;
using svctest::PumpUntil;

TEST(HttpTest, OnlyHttpAddressesAreFetchedAndOthersAnswerZeroOnTheMainLoop) {
  eng::Http http;
  const char* refused[] = {"", "ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1:80", "http://", "gopher://x"};
  int answered = 0;
  for (const char* url : refused) {
    http.Get(url, 1.0, [&, url](int status, std::string body) {
      EXPECT_EQ(status, 0) << url;
      EXPECT_TRUE(body.empty());
      ++answered;
    });
  }
  EXPECT_EQ(answered, 0) << "completions wait for the main loop";
  eng::MainQueue::RunPending();
  EXPECT_EQ(answered, int(std::size(refused)));
  EXPECT_TRUE(eng::Http::IsHttpUrl("HTTPS://example.invalid/"));
}

TEST(HttpTest, GetHeadAndPostReachTheServerAndRedirectsAreNotFollowed) {
  LoopbackServer server;
  eng::Http http;

  server.SetReply(LoopbackServer::Answer(200, R"({"a":1})"));
  int status = -1;
  std::string body;
  http.Get(server.Url("/cfg?x=1"), 2.0, [&](int s, std::string b) { status = s, body = std::move(b); });
  ASSERT_TRUE(PumpUntil([&] { return status != -1; }));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, R"({"a":1})");
  EXPECT_EQ(server.LastRequest().rfind("GET /cfg?x=1 HTTP/1.1\r\n", 0), 0u) << server.LastRequest();

  server.SetReply(LoopbackServer::Answer(204, ""));
  int headStatus = -1;
  http.Head(server.Url("/generate_204"), 2.0, [&](int s) { headStatus = s; });
  ASSERT_TRUE(PumpUntil([&] { return headStatus != -1; }));
  EXPECT_EQ(headStatus, 204);
  EXPECT_EQ(server.LastRequest().rfind("HEAD /generate_204 ", 0), 0u);

  server.SetReply(LoopbackServer::Answer(200, "ok"));
  int postStatus = -1;
  http.Post(server.Url("/events"), R"([{"name":"level_start"}])", "application/json", 2.0,
            [&](int s, std::string) { postStatus = s; });
  ASSERT_TRUE(PumpUntil([&] { return postStatus != -1; }));
  EXPECT_EQ(postStatus, 200);
  std::string request = server.LastRequest();
  EXPECT_EQ(request.rfind("POST /events ", 0), 0u);
  EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\n\r\n[{\"name\":\"level_start\"}]"), std::string::npos) << request;

  server.SetReply(LoopbackServer::Answer(302, "", "Location: http://127.0.0.1:1/elsewhere\r\n"));
  int redirectStatus = -1;
  http.Get(server.Url("/moved"), 2.0, [&](int s, std::string) { redirectStatus = s; });
  ASSERT_TRUE(PumpUntil([&] { return redirectStatus != -1; }));
  EXPECT_EQ(redirectStatus, 302);
  EXPECT_EQ(server.RequestCount(), 4);
}

TEST(HttpTest, RefusedConnectionAndSilentServerAnswerZero) {
  svctest::RefusingPort refusing;
  LoopbackServer silent;
  silent.SetReply(LoopbackServer::Silent());
  eng::Http http;
  int refusedStatus = -1, silentStatus = -1;
  http.Get(refusing.Url(), 1.0, [&](int s, std::string) { refusedStatus = s; });
  http.Get(silent.Url(), 0.5, [&](int s, std::string) { silentStatus = s; });
  ASSERT_TRUE(PumpUntil([&] { return refusedStatus != -1 && silentStatus != -1; }));
  EXPECT_EQ(refusedStatus, 0);
  EXPECT_EQ(silentStatus, 0);
}

TEST(HttpTest, DestructorCancelsAHangingRequestAndDropsUndeliveredAnswers) {
  LoopbackServer silent;
  silent.SetReply(LoopbackServer::Silent());
  LoopbackServer answering;
  answering.SetReply(LoopbackServer::Answer(200, "{}"));
  bool called = false;
  auto started = std::chrono::steady_clock::now();
  {
    eng::Http http;
    http.Get(silent.Url(), 30.0, [&](int, std::string) { called = true; });
    http.Get(answering.Url(), 30.0, [&](int, std::string) { called = true; });
    // Wait until the answered request sits in the main queue, then destroy the client first.
    auto deadline = started + std::chrono::seconds(3);
    while (eng::MainQueue::PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(eng::MainQueue::PendingCount(), 1u);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 5.0) << "the destructor waited for the 30 s timeout";
  eng::MainQueue::RunPending();
  EXPECT_FALSE(called);
}

TEST(HttpTest, RedactedAddressesKeepNoQueryOrUserInfo) {
  struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://cfg.example.invalid/v1/config?api_key=SECRET&x=1", "https://cfg.example.invalid/v1/config"},
      {"https://user:pass@cfg.example.invalid/path#frag", "https://cfg.example.invalid/path"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://host/a@b?token=1", "http://host/a@b"},
  };
  for (auto& c : cases) EXPECT_EQ(eng::Http::Redacted(c.url), c.shown);
}

}  // namespace

// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP and remote-configuration tests: one thread,
// one connection at a time, a fixed reply (or none at all, to let clients time out).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svctest {

class LoopbackServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string extraHeaders;  // whole "Name: value\r\n" lines
    bool silent = false;       // read the request, then never answer
  };
  static Reply Answer(int status, std::string body, std::string extraHeaders = {}) {
    return Reply{status, std::move(body), std::move(extraHeaders), false};
  }
  static Reply Silent() { return Reply{0, {}, {}, true}; }

  LoopbackServer();
  ~LoopbackServer();

  void SetReply(Reply reply);
  std::string Url(const std::string& pathAndQuery = "/") const;
  // Raw text (head and body) of the last request received.
  std::string LastRequest() const;
  int RequestCount() const { return m_requests.load(); }

 private:
  void Serve();
  void Handle(int client);

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  mutable std::mutex m_mutex;
  Reply m_reply;
  std::string m_lastRequest;
  std::vector<int> m_held;  // connections of silent replies, closed at the end
  std::thread m_thread;
};

// A loopback port with nothing listening: connecting to it is refused. The port stays bound
// (without listen) for the object's life, so nothing else takes it meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  std::string Url(const std::string& path = "/") const;

 private:
  int m_socket = -1;
  int m_port = 0;
};

}  // namespace svctest

// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP and remote-configuration tests: one thread,
// one connection at a time, a fixed reply (or none at all, to let clients time out), sent at
// once or only when the test says so.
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
    bool closeAtOnce = false;  // read the request, then close without a word
    std::string raw;           // when set: these bytes instead of an HTTP answer, then close
    int trickleMs = 0;         // > 0: the answer goes out one byte every trickleMs milliseconds
    bool held = false;         // read the request, then answer only after Release()
  };
  static Reply Answer(int status, std::string body, std::string extraHeaders = {}) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.extraHeaders = std::move(extraHeaders);
    return r;
  }
  static Reply Silent() {
    Reply r;
    r.status = 0;
    r.silent = true;
    return r;
  }
  static Reply Closing() {
    Reply r;
    r.closeAtOnce = true;
    return r;
  }
  static Reply Raw(std::string bytes) {
    Reply r;
    r.raw = std::move(bytes);
    return r;
  }
  static Reply Held(int status, std::string body) {
    Reply r = Answer(status, std::move(body));
    r.held = true;
    return r;
  }
  static Reply Trickle(int status, std::string body, int msPerByte) {
    Reply r = Answer(status, std::move(body));
    r.trickleMs = msPerByte;
    return r;
  }

  LoopbackServer();
  ~LoopbackServer();

  void SetReply(Reply reply);
  std::string Url(const std::string& pathAndQuery = "/") const;
  // Raw text (head and body) of the last request received.
  std::string LastRequest() const;
  int RequestCount() const { return m_requests.load(); }
  // Lets a held reply go out (at once if its request is already in, else as soon as it comes).
  void Release();

 private:
  void Serve();
  void Handle(int client);

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  std::atomic<bool> m_released{false};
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

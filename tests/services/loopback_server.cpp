#include "services/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace svctest {
namespace {

int BindLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

size_t ContentLength(const std::string& head) {
  const char* name = "\r\ncontent-length:";
  std::string lower = head;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find(name);
  return at == std::string::npos ? 0 : size_t(std::strtoul(head.c_str() + at + std::strlen(name), nullptr, 10));
}

}  // namespace

LoopbackServer::LoopbackServer() {
  m_listen = BindLoopback(m_port);
  listen(m_listen, 16);
  m_thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  m_stop = true;
  m_thread.join();
  for (int fd : m_held) close(fd);
  close(m_listen);
}

void LoopbackServer::SetReply(Reply reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reply = std::move(reply);
}

void LoopbackServer::Release() { m_released = true; }

std::string LoopbackServer::Url(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

std::string LoopbackServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastRequest;
}

void LoopbackServer::Serve() {
  while (!m_stop) {
    pollfd waiting{m_listen, POLLIN, 0};
    if (poll(&waiting, 1, 20) <= 0) continue;
    int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Handle(client);
  }
}

void LoopbackServer::Handle(int client) {
  std::string request;
  size_t headEnd = std::string::npos;
  size_t wanted = 0;
  // Reads the head, then as much body as Content-Length announces; gives up after ~2 s.
  for (int waits = 0; waits < 100 && !m_stop; ++waits) {
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) break;
    pollfd readable{client, POLLIN, 0};
    if (poll(&readable, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, size_t(got));
    if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos)
      wanted = ContentLength(request.substr(0, headEnd));
  }
  Reply reply;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastRequest = request;
    reply = m_reply;
  }
  ++m_requests;
  if (reply.silent) {
    m_held.push_back(client);
    return;
  }
  while (reply.held && !m_released && !m_stop) poll(nullptr, 0, 5);
  if (reply.closeAtOnce) {
    close(client);
    return;
  }
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n" +
                       "Content-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
                       "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n";
  bool head = request.rfind("HEAD ", 0) == 0;
  if (!head) answer += reply.body;
  if (!reply.raw.empty()) answer = reply.raw;
  if (reply.trickleMs > 0) {
    // Until the client gives up (the send fails) or the server stops.
    for (size_t i = 0; i < answer.size() && !m_stop; ++i) {
      if (send(client, &answer[i], 1, MSG_NOSIGNAL) != 1) break;
      poll(nullptr, 0, reply.trickleMs);
    }
  } else {
    send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
  close(client);
}

RefusingPort::RefusingPort() { m_socket = BindLoopback(m_port); }

RefusingPort::~RefusingPort() { close(m_socket); }

std::string RefusingPort::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace svctest

// The browser's HTTP backend: each request is one Emscripten fetch (an XMLHttpRequest of the
// page). The browser runs it off the page's thread and calls back on it; the completion is
// posted to the main loop like the desktop's. Two differences the browser imposes: redirects
// are followed, and an address of another site answers only when that site allows it (CORS);
// a refused one answers 0, as an unreachable one does.
#include <emscripten/fetch.h>

#include <cstring>
#include <map>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/services/http.h"

namespace eng {
namespace {

// A larger answer is not one of ours; it is reported as no answer.
constexpr size_t kMaxBodyBytes = 8u << 20;

}  // namespace

struct Http::Request : Ask {
  explicit Request(Ask ask) : Ask(std::move(ask)) {}
  Worker* worker = nullptr;
  emscripten_fetch_t* fetch = nullptr;
  bool closing = false;  // our own close: its error callback must not deliver
};

// The requests in flight; closing one that is still running makes fetch call its error
// callback at once, which is how destruction cancels them.
class Http::Worker {
 public:
  Worker() : m_alive(std::make_shared<bool>(true)) {}

  ~Worker() {
    *m_alive = false;
    auto active = std::move(m_active);
    for (auto& [raw, request] : active) {
      request->closing = true;
      emscripten_fetch_close(request->fetch);
    }
  }

  void Start(std::unique_ptr<Request> request) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const char* method = request->method == Method::Head ? "HEAD" : request->method == Method::Post ? "POST" : "GET";
    std::strncpy(attr.requestMethod, method, sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(request->timeoutMs);
    attr.onsuccess = &Worker::Finished;
    attr.onerror = &Worker::Finished;
    const char* headers[] = {"Content-Type", request->contentType.c_str(),
                             request->headerName.empty() ? nullptr : request->headerName.c_str(),
                             request->headerValue.c_str(), nullptr};
    if (request->method == Method::Post) {
      attr.requestHeaders = headers;
      attr.requestData = request->body.data();
      attr.requestDataSize = request->body.size();
    }
    request->worker = this;
    attr.userData = request.get();
    Request* raw = request.get();
    m_active.emplace(raw, std::move(request));
    // The request's headers and body are read before emscripten_fetch returns.
    raw->fetch = emscripten_fetch(&attr, raw->url.c_str());
    if (!raw->fetch) Deliver(Take(raw), 0, {});
  }

  void Deliver(std::unique_ptr<Request> request, int status, std::string body) {
    if (!request) return;
    MainQueue::Post([alive = m_alive, done = std::move(request->done), status, body = std::move(body)]() mutable {
      if (*alive && done) done(status, std::move(body));
    });
  }

 private:
  static void Finished(emscripten_fetch_t* fetch) {
    auto* raw = static_cast<Request*>(fetch->userData);
    if (raw->closing) return;
    Worker* worker = raw->worker;
    std::unique_ptr<Request> request = worker->Take(raw);
    // Status 0 is no answer (offline, refused, timed out); an HTTP error still has its status.
    int status = fetch->status;
    std::string body;
    if (fetch->numBytes > kMaxBodyBytes) {
      LogWarning("http", "answer of " + Redacted(request->url) + " is too large; dropped");
      status = 0;
    } else if (fetch->data && request->method != Method::Head) {
      body.assign(fetch->data, size_t(fetch->numBytes));
    }
    if (status == 0) body.clear();
    request->closing = true;
    emscripten_fetch_close(fetch);
    worker->Deliver(std::move(request), status, std::move(body));
  }

  std::unique_ptr<Request> Take(Request* raw) {
    auto found = m_active.find(raw);
    if (found == m_active.end()) return nullptr;
    std::unique_ptr<Request> request = std::move(found->second);
    m_active.erase(found);
    return request;
  }

  std::shared_ptr<bool> m_alive;
  std::map<Request*, std::unique_ptr<Request>> m_active;
};

Http::Http() : m_worker(std::make_unique<Worker>()) {}

Http::~Http() = default;

void Http::Start(Ask ask) { m_worker->Start(std::make_unique<Request>(std::move(ask))); }

void Http::Refuse(Ask ask) { m_worker->Deliver(std::make_unique<Request>(std::move(ask)), 0, {}); }

}  // namespace eng

/*
 * Runs HTTP transfers on one worker thread and hands their results to the main loop. A request is
 * queued under a mutex; the worker swaps the queue out, gives each request its own curl easy
 * handle on a shared multi handle and drives them together. A finished, failed or refused request
 * becomes a status and a body posted to MainQueue. A unique_ptr to the request moves along this
 * path, so its holder owns the curl state; the mutex guards just the incoming queue and the stop
 * flag.
 */
#include "engine/services/http.h"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"

namespace eng {
namespace {

// A larger answer is not one of ours; it is cut off and reported as no answer.
constexpr size_t kMaxBodyBytes = 8u << 20;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// curl keeps raw pointers to this object, its body and its header list, so it must stay at one
// heap address until its transfer has left the multi handle.
struct Http::Request : Ask {
  explicit Request(Ask ask) : Ask(std::move(ask)) {}
  std::string answer;
  bool tooLarge = false;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;

  ~Request() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

// The worker thread and its curl multi handle; every transfer of the client runs in it.
class Http::Worker {
 public:
  Worker() : m_alive(std::make_shared<std::atomic<bool>>(true)) {
    InitCurlOnce();
    m_multi = curl_multi_init();
    // Started last, since Run uses the multi handle at once.
    m_thread = std::thread([this] { Run(); });
  }

  ~Worker() {
    // Completions already posted check this flag on the main thread, where this destructor runs too.
    m_alive->store(false);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    // Ends the current poll, or the next one if the worker is between polls, so the join need not
    // wait out the 200 ms.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    curl_multi_cleanup(m_multi);
  }

  void Add(std::unique_ptr<Request> request) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_incoming.push_back(std::move(request));
    }
    curl_multi_wakeup(m_multi);
  }

  // Called on the worker for transfers and on the caller's thread for refusals, so it must not
  // touch worker-only state. The closure shares ownership of the flag and may outlive the Worker.
  // The request and its curl handles are freed on return.
  void Deliver(std::unique_ptr<Request> request, int status) {
    MainQueue::Post(
        [alive = m_alive, done = std::move(request->done), status, body = std::move(request->answer)]() mutable {
          if (alive->load() && done) done(status, std::move(body));
        });
  }

 private:
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<Request*>(user);
    size_t bytes = size * count;
    // The limit covers the whole answer: with 8,388,000 bytes held, a chunk of 608 still fits and
    // one of 609 ends the transfer. The abort reaches Finish as an error, so no partial body is
    // delivered.
    if (request->answer.size() + bytes > kMaxBodyBytes) {
      request->tooLarge = true;
      return 0;  // makes curl abort the transfer
    }
    request->answer.append(data, bytes);
    return bytes;
  }

  bool Start(Request& request) {
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    request.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "QuarryPop/0.1");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    if (request.method == Method::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (request.method == Method::Post) {
      // The explicit size lets a body contain zero bytes. curl does not copy the data; it reads it
      // from the request during the transfer.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      request.headers = curl_slist_append(nullptr, ("Content-Type: " + request.contentType).c_str());
      if (!request.headerName.empty())
        request.headers = curl_slist_append(request.headers, (request.headerName + ": " + request.headerValue).c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);
    }
    return curl_multi_add_handle(m_multi, easy) == CURLM_OK;
  }

  // Any HTTP status, 404 included, is an answer and keeps its body; a curl error becomes status 0
  // with an empty body. The handle must leave the multi handle before Deliver destroys the
  // request.
  void Finish(CURL* easy, CURLcode result) {
    auto found = m_active.find(easy);
    if (found == m_active.end()) return;
    std::unique_ptr<Request> request = std::move(found->second);
    m_active.erase(found);
    curl_multi_remove_handle(m_multi, easy);
    long status = 0;
    if (result == CURLE_OK)
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    else
      request->answer.clear();
    Deliver(std::move(request), int(status));
  }

  void Run() {
    for (;;) {
      std::vector<std::unique_ptr<Request>> incoming;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Requests still queued at this point are dropped without a completion.
        if (m_stop) break;
        incoming.swap(m_incoming);
      }
      for (auto& request : incoming) {
        // A request that cannot start still completes, with status 0, and never enters m_active.
        if (!Start(*request)) {
          Deliver(std::move(request), 0);
          continue;
        }
        CURL* easy = request->easy;
        m_active.emplace(easy, std::move(request));
      }
      int running = 0;
      curl_multi_perform(m_multi, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      }
      // Woken early by curl_multi_wakeup (new request or stop) and by curl's own timers.
      curl_multi_poll(m_multi, nullptr, 0, 200, nullptr);
    }
    // Cancelled transfers never call back: their owners may be gone.
    for (auto& [easy, request] : m_active) curl_multi_remove_handle(m_multi, easy);
    // Frees the easy handles here, before the destructor cleans up the multi handle after the
    // join.
    m_active.clear();
  }

  std::shared_ptr<std::atomic<bool>> m_alive;
  CURLM* m_multi = nullptr;
  std::mutex m_mutex;
  bool m_stop = false;
  std::vector<std::unique_ptr<Request>> m_incoming;
  std::map<CURL*, std::unique_ptr<Request>> m_active;  // worker thread only
  std::thread m_thread;
};

Http::Http() : m_worker(std::make_unique<Worker>()) {}

Http::~Http() = default;

void Http::Start(Ask ask) { m_worker->Add(std::make_unique<Request>(std::move(ask))); }

void Http::Refuse(Ask ask) { m_worker->Deliver(std::make_unique<Request>(std::move(ask)), 0); }

}  // namespace eng

// Asynchronous HTTP client of the outside services (remote configuration, connectivity probe,
// event upload). On desktops requests run on one worker thread owned by this object (curl), in
// the browser on its fetch; every completion is posted to the main loop (MainQueue) and runs
// there. Redirects are not followed; status 0 means
// no answer. Destroying the client cancels what is in flight and drops undelivered completions.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace eng {

class Http {
 public:
  using BodyCallback = std::function<void(int status, std::string body)>;
  using StatusCallback = std::function<void(int status)>;

  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Only http:// and https:// addresses are fetched; any other answers 0 without a request.
  void Get(const std::string& url, double timeoutSeconds, BodyCallback done);
  void Head(const std::string& url, double timeoutSeconds, StatusCallback done);
  void Post(const std::string& url, std::string body, const std::string& contentType, double timeoutSeconds,
            BodyCallback done);
  // With one more header (an upload's "Idempotency-Key"); a name or value holding a line break
  // is dropped, never sent.
  void Post(const std::string& url, std::string body, const std::string& contentType,
            const std::pair<std::string, std::string>& header, double timeoutSeconds, BodyCallback done);

  static bool IsHttpUrl(const std::string& url);
  // The address without user info, query or fragment: the only form of it fit for a log.
  static std::string Redacted(const std::string& url);

 private:
  enum class Method { Get, Head, Post };
  // What a request asks for; each backend's Request adds its transfer state to it.
  struct Ask {
    Method method = Method::Get;
    std::string url;
    std::string body;  // sent with a Post
    std::string contentType;
    long timeoutMs = 0;
    BodyCallback done;
    std::string headerName;  // one more header of a Post, when set
    std::string headerValue;
  };
  struct Request;
  class Worker;
  void Submit(Ask ask);
  // The backend's (curl on desktops, fetch in the browser): Start runs the request, Refuse
  // answers 0 without one; both post the completion to the main loop.
  void Start(Ask ask);
  void Refuse(Ask ask);

  std::unique_ptr<Worker> m_worker;
};

}  // namespace eng

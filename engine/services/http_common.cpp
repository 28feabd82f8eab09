// What both HTTP backends share (curl on desktops, fetch in the browser): the three requests
// and the address checks.
#include "engine/core/log.h"
#include "engine/services/http.h"

namespace eng {
namespace {

// The prefix must be given in lower case, since only the text is folded. Folding covers A to Z
// alone and so does not depend on the locale.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

void Http::Get(const std::string& url, double timeoutSeconds, BodyCallback done) {
  // The conversion truncates: 2.5 s becomes 2500 ms, while 0.0004 s becomes 0 and fails the
  // assertion in Submit.
  Submit({Method::Get, url, {}, {}, long(timeoutSeconds * 1000.0), std::move(done), {}, {}});
}

void Http::Head(const std::string& url, double timeoutSeconds, StatusCallback done) {
  Submit({Method::Head,
          url,
          {},
          {},
          long(timeoutSeconds * 1000.0),
          [done = std::move(done)](int status, std::string) {
            // The wrapper itself is never an empty function, so Deliver's own test cannot catch an
            // empty StatusCallback.
            if (done) done(status);
          },
          {},
          {}});
}

void Http::Post(const std::string& url, std::string body, const std::string& contentType, double timeoutSeconds,
                BodyCallback done) {
  Submit({Method::Post, url, std::move(body), contentType, long(timeoutSeconds * 1000.0), std::move(done), {}, {}});
}

void Http::Post(const std::string& url, std::string body, const std::string& contentType,
                const std::pair<std::string, std::string>& header, double timeoutSeconds, BodyCallback done) {
  Ask ask{Method::Post, url, std::move(body), contentType, long(timeoutSeconds * 1000.0), std::move(done), {}, {}};
  const auto safe = [](const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; };
  // A line break would end this header and start another. The request still goes out, just without
  // the header.
  if (!header.first.empty() && safe(header.first) && safe(header.second)) {
    ask.headerName = header.first;
    ask.headerValue = header.second;
  }
  Submit(std::move(ask));
}

void Http::Submit(Ask ask) {
  ENG_ASSERT(ask.timeoutMs > 0, "give every HTTP request a timeout above zero seconds");
  if (IsHttpUrl(ask.url))
    Start(std::move(ask));
  else
    Refuse(std::move(ask));
}

bool Http::IsHttpUrl(const std::string& url) {
  // Something must follow the prefix, which is 7 characters here and 8 below.
  if (StartsWithIgnoringCase(url, "http://")) return url.size() > 7;
  if (StartsWithIgnoringCase(url, "https://")) return url.size() > 8;
  return false;
}

std::string Http::Redacted(const std::string& url) {
  std::string cut = url.substr(0, url.find_first_of("?#"));
  size_t scheme = cut.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = cut.find('/', hostStart);
  // The search runs back from the end of the host part, so an '@' in the path is left alone. For
  // "u:p@h/x?q" the cut text is "u:p@h/x", hostStart is 0, hostEnd 5 and the '@' at 3, so 4
  // characters go and "h/x" remains.
  size_t at = cut.rfind('@', hostEnd == std::string::npos ? cut.size() : hostEnd);
  if (at != std::string::npos && at >= hostStart) cut.erase(hostStart, at + 1 - hostStart);
  return cut;
}

}  // namespace eng

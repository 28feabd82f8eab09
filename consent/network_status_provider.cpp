/*
 * Answers connectivity checks from a forced value or from an HTTP HEAD probe. Both paths end in
 * Finish, which stores the status before calling back, so the callback can already read it from
 * ConnectionStatus.
 */
#include "consent/network_status_provider.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/services/http.h"

namespace qp {

const char* InternetConnectionStatusName(InternetConnectionStatus status) {
  switch (status) {
    case InternetConnectionStatus::Unknown:
      return "Unknown";
    case InternetConnectionStatus::Connected:
      return "Connected";
    case InternetConnectionStatus::NotConnected:
      return "NotConnected";
  }
  return "Unknown";
}

InternetConnectionStatus NetworkStatusProvider::StatusFromHttp(int status) {
  // 204 counts as connected; 301, 404 and 0 do not.
  return status >= 200 && status < 300 ? InternetConnectionStatus::Connected : InternetConnectionStatus::NotConnected;
}

void NetworkStatusProvider::Finish(InternetConnectionStatus status, const Done& done) {
  m_status = status;
  eng::LogInfo("consent", std::string("Network check: ") + InternetConnectionStatusName(status));
  if (done) done(status);
}

void NetworkStatusProvider::CheckConnection(Done done) {
  if (m_forced || !m_http || m_probeUrl.empty()) {
    // The forced value counts only when it is set and true; a forced false and a missing client or
    // address give the same answer.
    const auto status =
        m_forced && *m_forced ? InternetConnectionStatus::Connected : InternetConnectionStatus::NotConnected;
    // Answered on the main loop like a real request, never inside the caller.
    eng::MainQueue::Post([this, alive = std::weak_ptr<char>(m_alive), status, done = std::move(done)] {
      if (!alive.expired()) Finish(status, done);
    });
    return;
  }
  // The weak pointer is tested before this is touched; once it has expired, done is not called at
  // all.
  m_http->Head(m_probeUrl, m_timeout, [this, alive = std::weak_ptr<char>(m_alive), done = std::move(done)](int status) {
    if (!alive.expired()) Finish(StatusFromHttp(status), done);
  });
}

}  // namespace qp

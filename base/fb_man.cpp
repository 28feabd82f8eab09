/*
 * Holds back calls to the social client until it is ready; InitFB reaches ActivateApp directly or
 * through the start callback.
 */
#include "base/fb_man.h"

#include "base/analytics_trace.h"
#include "engine/core/log.h"

namespace qp {

FBMan& FBMan::Instance() {
  static FBMan instance;
  return instance;
}

void FBMan::InitFB() {
  if (!m_client) {
    eng::LogWarning("analytics", "no social-network client: app activations are not reported");
    return;
  }
  if (m_client->IsInitialized()) {
    m_client->ActivateApp();
    return;
  }
  m_client->Init([this] { OnFacebookInitComplete(); });
}

void FBMan::OnFacebookInitComplete() {
  // Checked again because the callback also runs after a failed start.
  if (m_client && m_client->IsInitialized()) m_client->ActivateApp();
}

void FBMan::SendEvent(const std::string& name, const Params& parameters) {
  // Traced before the readiness check, so events the client never gets still show up.
  AnalyticsTrace::Emit("FBMan", name, parameters);
  if (m_client && m_client->IsInitialized()) m_client->LogAppEvent(name, parameters);
}

}  // namespace qp

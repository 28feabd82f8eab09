// Gateway to the social-network service: reports an app activation once the service is up and
// logs app events while it is ready (nothing otherwise). Created on first use; the app hands in
// the client at start-up and the screen controller calls InitFB once consent is settled.
#pragma once
#include <string>

#include "base/analytics_clients.h"
#include "base/analytics_params.h"

namespace qp {

class FBMan {
 public:
  static FBMan& Instance();
  static void SetClient(SocialClient* client) { Instance().m_client = client; }

  void InitFB();
  void SendEvent(const std::string& name) { SendEvent(name, Params()); }
  void SendEvent(const std::string& name, const Params& parameters);

 private:
  FBMan() = default;
  void OnFacebookInitComplete();

  SocialClient* m_client = nullptr;
};

}  // namespace qp

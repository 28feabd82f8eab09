// What the game needs of an ad-mediation service: a key and a start with an initialised event
// (carrying the country code), consent and age flags, a debugging screen, load / ready / show of
// interstitial and rewarded units, a banner at the top or bottom centre (create, show, hide,
// destroy, background colour, extra parameter), a centred medium rectangle, and the events of
// all of them. ADs_Applovin is its one caller; the app hands in the implementation that runs
// here (HouseAdsService) and a vendor's SDK can sit behind the same interface. Events are
// delivered on the main thread.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace qp {

enum class AdFormat { Interstitial, Rewarded, Banner, MRec };

// The trace and settings name of a format: "interstitial", "rewarded", "banner", "mrec".
inline const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
    case AdFormat::MRec:
      return "mrec";
  }
  return "unknown";
}

// What the service knows of one served ad.
struct AdInfo {
  std::string adUnitId;
  AdFormat format = AdFormat::Interstitial;
  std::string networkName;
  double revenue = 0;  // USD for this impression; 0 when unknown
};

struct SdkConfiguration {
  std::string countryCode;  // two letters, upper case
};

// A multicast event: every subscriber is called in subscription order. Unsubscribing during a
// call takes effect from the next call.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;
  size_t Subscribe(Handler h) {
    m_handlers.emplace_back(++m_lastId, std::move(h));
    return m_lastId;
  }
  void Unsubscribe(size_t id) {
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
      if (it->first == id) {
        m_handlers.erase(it);
        return;
      }
  }
  void Clear() { m_handlers.clear(); }
  size_t Count() const { return m_handlers.size(); }
  void operator()(Args... args) const {
    const auto copy = m_handlers;  // a handler may subscribe or unsubscribe
    for (const auto& [id, h] : copy) h(args...);
  }

 private:
  std::vector<std::pair<size_t, Handler>> m_handlers;
  size_t m_lastId = 0;
};

enum class BannerPosition { TopCenter, BottomCenter };

class MediationService {
 public:
  MediationService() = default;
  // A copy starts with no subscribers and a lifetime of its own.
  MediationService(const MediationService&) {}
  MediationService& operator=(const MediationService&) = delete;
  virtual ~MediationService() = default;
  // Expires when the service goes: subscribers that outlive it must not unsubscribe then.
  std::weak_ptr<const void> Alive() const { return m_alive; }

  virtual void SetSdkKey(const std::string& key) = 0;
  // Starts the service; SdkInitialized follows (not inside this call).
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool restricted) = 0;
  virtual void ShowMediationDebugger() = 0;
  // The name the attribution service files this mediation under.
  virtual std::string MediationName() const = 0;

  // Full-screen units: a load while one is loading or ready is ignored; a show of a unit that
  // is not ready does nothing.
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  // The banner loads (and refreshes) by itself once created.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void DestroyBanner(const std::string& adUnitId) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) = 0;
  virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                       const std::string& value) = 0;

  // The medium rectangle is created hidden and loads by itself.
  virtual void CreateMRec(const std::string& adUnitId) = 0;
  virtual void UpdateMRecPosition(const std::string& adUnitId) = 0;  // back to the screen centre
  virtual void ShowMRec(const std::string& adUnitId) = 0;
  virtual void HideMRec(const std::string& adUnitId) = 0;

  struct Events {
    AdEvent<const SdkConfiguration&> SdkInitialized;
    AdEvent<const std::string& /*unit*/, const AdInfo&> Loaded;
    AdEvent<const std::string& /*unit*/, AdFormat, int /*error code*/> LoadFailed;
    AdEvent<const std::string& /*unit*/, const AdInfo&> Displayed;
    AdEvent<const std::string& /*unit*/, const AdInfo&, int /*error code*/> DisplayFailed;
    AdEvent<const std::string& /*unit*/, const AdInfo&> Hidden;
    AdEvent<const std::string& /*unit*/, const AdInfo&> RewardReceived;
    AdEvent<const std::string& /*unit*/, const AdInfo&> RevenuePaid;
  };
  Events& GetEvents() { return m_events; }

 protected:
  Events m_events;

 private:
  std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
};

}  // namespace qp

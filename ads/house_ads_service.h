// The mediation service that runs here: it serves our own house ads. Loads answer after the
// configured latency (filled, failed with "no fill", or never, by format state), a shown
// interstitial or rewarded video is a full-screen promo card for Quarry Pop that the player
// watches and closes (a rewarded card pays only when watched to the end), the banner is a strip
// that refreshes itself, the medium rectangle a centred card; every impression pays the
// configured price. In the harness a simulated viewer closes each card after --ad-seconds.
// A scene component: the app puts one on its own object and hands it to ADs_Applovin; it ticks
// in real time in Update and sends every event from there, never inside a call.
#pragma once
#include <optional>
#include <random>
#include <string>

#include "ads/house_ad_cards.h"
#include "ads/house_ads_config.h"
#include "ads/mediation_service.h"
#include "engine/core/component.h"

namespace qp {

class HouseAdsService : public eng::Component, public MediationService {
  ENG_COMPONENT(HouseAdsService)
 public:
  static constexpr int kErrorNoFill = 204;
  static constexpr int kErrorDisplay = -23;
  static constexpr float kBannerDp = 50;  // banner height in density-independent pixels
  static constexpr float kMRecWidthDp = 300, kMRecHeightDp = 250;

  HouseAdsConfig& Config() { return m_config; }
  void SetConfig(HouseAdsConfig config) { m_config = std::move(config); }
  // The cards' texts in the player's language (the screens' dictionary, set by the assembly).
  void SetTranslator(HouseAdCards::Translator translate) { m_cards.SetTranslator(std::move(translate)); }
  // The harness's run-time change of states ("rewarded=early"); false for a bad spec.
  bool ApplyStates(const std::string& spec);

  void SetSdkKey(const std::string& key) override { m_hasKey = !key.empty(); }
  void Initialize() override;
  bool IsInitialized() const override { return m_initialized; }
  void SetHasUserConsent(bool consent) override { m_consent = consent; }
  void SetIsAgeRestrictedUser(bool restricted) override { m_ageRestricted = restricted; }
  void ShowMediationDebugger() override;
  std::string MediationName() const override { return "house"; }

  void LoadInterstitial(const std::string& adUnitId) override { Load(m_inter, AdFormat::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId) override { Show(m_inter, AdFormat::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) override { Load(m_rewarded, AdFormat::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId) override { Show(m_rewarded, AdFormat::Rewarded, adUnitId); }

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void DestroyBanner(const std::string& adUnitId) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) override;
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;

  void CreateMRec(const std::string& adUnitId) override;
  void UpdateMRecPosition(const std::string& adUnitId) override {}  // always drawn at the centre
  void ShowMRec(const std::string& adUnitId) override;
  void HideMRec(const std::string& adUnitId) override;

  void Awake() override;
  void Update() override;

  // The close button of the full-screen card: a rewarded video closed before its end pays nothing.
  void onClickClose();
  void onClickCloseDebugger() { m_cards.HideDebugger(); }

  // What is on screen (tests and the debugger).
  bool FullScreenShowing() const { return m_show.active; }
  bool BannerVisible() const { return m_cards.BannerShown(); }
  bool MRecVisible() const { return m_cards.MRecShown(); }
  bool HasUserConsent() const { return m_consent; }
  bool IsAgeRestrictedUser() const { return m_ageRestricted; }
  float BannerRefreshSeconds() const { return m_banner.refreshSeconds; }

 private:
  enum class Status { Idle, Loading, Ready };
  struct FullScreenUnit {
    std::string id;
    Status status = Status::Idle;
    float elapsed = 0;
  };
  struct Showing {
    bool active = false;
    bool displayed = false;  // the displayed event went out (next frame after the show)
    AdFormat format = AdFormat::Interstitial;
    std::string id;
    HouseAdState viewer = HouseAdState::Ready;  // the format's state when the show was asked
    float elapsed = 0;
    bool rewarded = false;
  };
  // The banner and the medium rectangle: they load by themselves once created.
  struct Placement {
    std::string id;
    bool created = false, visible = false, loaded = false;
    float elapsed = 0;          // towards the next load answer or refresh
    float refreshSeconds = 10;  // banner only
    bool top = false;
    bool paidThisShow = false;  // mrec: one impression per show
    eng::Color background{0, 0, 0, 0};
  };
  // What the cards were last told to draw: each placement is laid out again only when its
  // own part changes. The canvas follows the screen, so a resize lays both out again.
  struct BannerLayout {
    bool drawn = false, top = false;
    float heightPx = 0;
    eng::Color background{0, 0, 0, 0};
    eng::Vec2 screen{0, 0};
    eng::Vec2 fit{0, 0};  // the canvas's scale and safe width
    bool operator==(const BannerLayout&) const = default;
  };
  struct MRecLayout {
    bool drawn = false;
    eng::Vec2 sizePx{0, 0};
    eng::Vec2 screen{0, 0};
    eng::Vec2 fit{0, 0};
    bool operator==(const MRecLayout&) const = default;
  };

  void Load(FullScreenUnit& unit, AdFormat format, const std::string& id);
  void Show(FullScreenUnit& unit, AdFormat format, const std::string& id);
  void TickLoad(FullScreenUnit& unit, AdFormat format, float dt);
  void TickShow(float dt);
  void TickBanner(float dt);
  void TickMRec(float dt);
  void Close();
  AdInfo Info(AdFormat format, const std::string& id) const;
  void PayImpression(AdFormat format, const std::string& id);
  bool Fills();
  float Dp(float dp) const;
  void RefreshPlacements();

  HouseAdsConfig m_config;
  HouseAdCards m_cards;
  bool m_hasKey = false, m_consent = false, m_ageRestricted = true;
  bool m_initRequested = false, m_initialized = false;
  float m_initElapsed = 0;
  FullScreenUnit m_inter, m_rewarded;
  Showing m_show;
  Placement m_banner, m_mrec;
  std::optional<BannerLayout> m_bannerLaidOut;  // empty until first laid out
  std::optional<MRecLayout> m_mrecLaidOut;
  std::mt19937 m_fillRandom{0x5eed};  // own stream: the game's shared generator stays untouched
};

}  // namespace qp

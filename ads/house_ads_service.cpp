/*
 * Imitates an ad-mediation service with timers instead of a network. Public calls mostly record a
 * request or change a flag; Update later advances the timers by real time and reports outcomes
 * through m_events. Handlers may call straight back in, so state is settled before an event
 * leaves. A full-screen unit goes Idle, Loading, Ready and back to Idle when shown, while m_show
 * holds the single ad being shown. The banner and medium rectangle have their own flags, which
 * RefreshPlacements turns into calls on m_cards. Loads and placements are accepted only once
 * initialisation has finished.
 */
#include "ads/house_ads_service.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ads/banner_cover.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace qp {
namespace {

// The words match those ApplyStates accepts, so the debugger shows a state as it would be typed.
// The final return covers a value outside the enum.
const char* StateName(HouseAdState s) {
  switch (s) {
    case HouseAdState::Ready:
      return "ready";
    case HouseAdState::None:
      return "none";
    case HouseAdState::Fail:
      return "fail";
    case HouseAdState::Early:
      return "early";
    case HouseAdState::NoDisplay:
      return "nodisplay";
  }
  return "?";
}

}  // namespace

// Both button handlers capture this, so the cards must not outlive the component.
void HouseAdsService::Awake() {
  m_cards.Build(
      GetObject(), [this] { onClickClose(); }, [this] { onClickCloseDebugger(); });
}

// Loads and placements read the states every frame, so a change reaches a load already pending; an
// ad already shown keeps the state it started with.
bool HouseAdsService::ApplyStates(const std::string& spec) {
  std::string error;
  if (m_config.ApplyStates(spec, &error)) return true;
  eng::LogWarning("ads", "house ads states: " + error);
  return false;
}

// Only notes the request: the initialised event comes from Update, after the configured delay.
// Further calls are ignored, and a missing key does not stop the start.
void HouseAdsService::Initialize() {
  if (m_initRequested) return;
  m_initRequested = true;
  // Our own ads need no account; the key is only checked for presence, as a real SDK would.
  if (!m_hasKey) eng::LogWarning("ads", "the mediation SDK key is not configured");
}

// The text is a snapshot taken at the call. Each format's line gives its configured state first
// and its actual load status second, for example "none, loading" for a load that gets no answer.
void HouseAdsService::ShowMediationDebugger() {
  std::string text = "consent: " + std::string(m_consent ? "yes" : "no") +
                     "\nage restricted: " + (m_ageRestricted ? "yes" : "no") +
                     "\ninitialised: " + (m_initialized ? "yes" : "no") + "\n";
  auto line = [&](AdFormat f, const char* status) {
    text += std::string("\n") + AdFormatName(f) + ": " + StateName(m_config.State(f)) + ", " + status;
  };
  auto status = [](Status s) { return s == Status::Ready ? "ready" : s == Status::Loading ? "loading" : "idle"; };
  line(AdFormat::Interstitial, status(m_inter.status));
  line(AdFormat::Rewarded, status(m_rewarded.status));
  line(AdFormat::Banner, m_banner.loaded ? "loaded" : m_banner.created ? "loading" : "not created");
  line(AdFormat::MRec, m_mrec.loaded ? "loaded" : m_mrec.created ? "loading" : "not created");
  m_cards.ShowDebugger(text);
}

bool HouseAdsService::IsInterstitialReady(const std::string& adUnitId) const {
  return m_inter.status == Status::Ready && m_inter.id == adUnitId;
}

bool HouseAdsService::IsRewardedAdReady(const std::string& adUnitId) const {
  return m_rewarded.status == Status::Ready && m_rewarded.id == adUnitId;
}

// A refused request gets no event, so a caller that asks before initialisation has to ask again.
void HouseAdsService::Load(FullScreenUnit& unit, AdFormat format, const std::string& id) {
  // One ad per unit at a time, as the mediation services do.
  if (!m_initialized || unit.status != Status::Idle) return;
  unit.id = id;
  unit.status = Status::Loading;
  unit.elapsed = 0;
}

// Takes the ad but draws nothing yet: the next TickShow displays it or reports the failure. A
// mismatched id, an unready unit or another ad in progress makes the call do nothing.
void HouseAdsService::Show(FullScreenUnit& unit, AdFormat format, const std::string& id) {
  if (unit.status != Status::Ready || unit.id != id || m_show.active) return;
  unit.status = Status::Idle;  // the ad is used up, shown or not
  m_show = Showing{};
  m_show.active = true;
  m_show.format = format;
  m_show.id = id;
  // Copied here so that a later ApplyStates cannot change how this ad ends.
  m_show.viewer = m_config.State(format);
}

// With fill at 0.25 about one load in four succeeds; at 0 none does, since the draw is never below
// 0. A fill of 1 or more returns without using up a random number.
bool HouseAdsService::Fills() {
  if (m_config.fill >= 1) return true;
  return std::uniform_real_distribution<float>(0, 1)(m_fillRandom) < m_config.fill;
}

AdInfo HouseAdsService::Info(AdFormat format, const std::string& id) const {
  AdInfo info;
  info.adUnitId = id;
  info.format = format;
  info.networkName = m_config.networkName;
  info.revenue = m_config.priceUsd[size_t(format)];
  return info;
}

void HouseAdsService::PayImpression(AdFormat format, const std::string& id) {
  m_events.RevenuePaid(id, Info(format, id));
}

// Shares the banner cover's conversion so both agree on the height: 50 dp at 320 dpi gives 100
// pixels. It serves the medium rectangle's width as well.
float HouseAdsService::Dp(float dp) const { return BannerCover::CalcBannerHeight(dp); }

void HouseAdsService::Update() {
  // Unscaled time keeps ads and loads running when the game's time is slowed or stopped.
  const float dt = eng::Time::UnscaledDeltaTime();
  if (m_initRequested && !m_initialized) {
    m_initElapsed += dt;
    // The small tolerance, used in every timer here, stops rounding in the summed frame times from
    // delaying a deadline by a frame.
    if (m_initElapsed + 1e-6f >= m_config.initSeconds) {
      m_initialized = true;
      m_events.SdkInitialized(SdkConfiguration{m_config.countryCode});
    }
    return;  // the loads asked in the initialised handler start next frame
  }
  if (!m_initialized) return;
  // The shown ad goes first: a load requested by its Hidden handler is then already counted by
  // TickLoad in this frame.
  TickShow(dt);
  TickLoad(m_inter, AdFormat::Interstitial, dt);
  TickLoad(m_rewarded, AdFormat::Rewarded, dt);
  TickBanner(dt);
  TickMRec(dt);
  // A run-time state change (nodisplay) or a resized screen shows here; otherwise a no-op.
  RefreshPlacements();
}

void HouseAdsService::TickLoad(FullScreenUnit& unit, AdFormat format, float dt) {
  if (unit.status != Status::Loading) return;
  const HouseAdState state = m_config.State(format);
  // A format that never answers keeps its load pending; a later state change lets it answer.
  if (state == HouseAdState::None) return;
  unit.elapsed += dt;
  if (unit.elapsed + 1e-6f < m_config.loadSeconds[size_t(format)]) return;
  if (state == HouseAdState::Fail || !Fills()) {
    // Idle must be set before the event, or a handler that retries at once would be refused by
    // Load.
    unit.status = Status::Idle;
    m_events.LoadFailed(unit.id, format, kErrorNoFill);
    return;
  }
  unit.status = Status::Ready;
  m_events.Loaded(unit.id, Info(format, unit.id));
}

void HouseAdsService::TickShow(float dt) {
  if (!m_show.active) return;
  const AdFormat format = m_show.format;
  // A copy, because a handler that closes the ad resets m_show while the id is still needed.
  const std::string id = m_show.id;
  if (!m_show.displayed) {
    if (m_show.viewer == HouseAdState::NoDisplay) {
      m_show.active = false;
      m_events.DisplayFailed(id, Info(format, id), kErrorDisplay);
      return;
    }
    // The first tick only displays the ad and leaves elapsed at 0, so a long frame before it
    // appeared does not shorten the countdown.
    m_show.displayed = true;
    m_cards.ShowFullScreen(format);
    m_events.Displayed(id, Info(format, id));
    PayImpression(format, id);
    if (!m_show.active) return;  // a handler closed it
  } else {
    m_show.elapsed += dt;
  }

  const bool rewarded = format == AdFormat::Rewarded;
  const float length = rewarded ? m_config.rewardedSeconds : m_config.interstitialSeconds;
  // The reward is checked before the automatic close below, so a viewer who closes exactly at the
  // required length still earns it. An Early viewer earns none, however long the ad runs.
  if (rewarded && !m_show.rewarded && m_show.elapsed + 1e-6f >= length && m_show.viewer != HouseAdState::Early) {
    m_show.rewarded = true;
    m_events.RewardReceived(id, Info(format, id));
    if (!m_show.active) return;
  }
  // An interstitial of 5 s at 2 s passes 3 s left, progress 0.4 and not closable. A length of zero
  // counts as complete, which avoids dividing by it.
  m_cards.UpdateFullScreen(std::max(0.0f, length - m_show.elapsed), length > 0 ? m_show.elapsed / length : 1,
                           rewarded || m_show.elapsed + 1e-6f >= length, m_show.rewarded);

  // The harness's viewer: closes at the end, or half-way for an early close.
  if (m_config.autoCloseSeconds >= 0) {
    const float at =
        m_show.viewer == HouseAdState::Early ? m_config.autoCloseSeconds * 0.5f : m_config.autoCloseSeconds;
    if (m_show.elapsed + 1e-6f >= at) Close();
  }
}

void HouseAdsService::onClickClose() {
  if (!m_show.active || !m_show.displayed) return;
  const bool rewarded = m_show.format == AdFormat::Rewarded;
  // The promo card can be closed only after its countdown; a rewarded one at any time.
  if (!rewarded && m_show.elapsed + 1e-6f < m_config.interstitialSeconds) return;
  Close();
}

// Callers have checked that an ad is displayed. m_show is cleared before the event so a Hidden
// handler can show another ad; the copy keeps the id and format for the event.
void HouseAdsService::Close() {
  const Showing shown = m_show;
  m_show = Showing{};
  m_cards.HideFullScreen();
  m_events.Hidden(shown.id, Info(shown.format, shown.id));
}

// The banner starts hidden and begins loading at once. A second call is ignored until
// DestroyBanner, even with another id or position.
void HouseAdsService::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  if (!m_initialized || m_banner.created) return;
  m_banner.id = adUnitId;
  m_banner.created = true;
  m_banner.loaded = false;
  m_banner.visible = false;
  m_banner.elapsed = 0;
  m_banner.top = position == BannerPosition::TopCenter;
}

// May come before the load has finished: the flag is kept and the strip appears when the creative
// arrives.
void HouseAdsService::ShowBanner(const std::string& adUnitId) {
  if (!m_banner.created || m_banner.id != adUnitId) return;
  m_banner.visible = true;
  RefreshPlacements();
}

void HouseAdsService::HideBanner(const std::string& adUnitId) {
  if (m_banner.id != adUnitId) return;
  m_banner.visible = false;
  RefreshPlacements();
}

void HouseAdsService::DestroyBanner(const std::string& adUnitId) {
  if (m_banner.id != adUnitId) return;
  // The refresh interval survives the reset; the background colour goes back to its default.
  const float refresh = m_banner.refreshSeconds;
  m_banner = Placement{};
  m_banner.refreshSeconds = refresh;
  RefreshPlacements();
}

void HouseAdsService::SetBannerBackgroundColor(const std::string& adUnitId, eng::Color color) {
  if (m_banner.id != adUnitId) return;
  m_banner.background = color;
  RefreshPlacements();
}

void HouseAdsService::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                              const std::string& value) {
  if (m_banner.id != adUnitId || key != "ad_refresh_seconds") return;
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  // The end check rejects trailing text such as "30s"; the empty check is separate because strtod
  // then also stops at the terminator. A rejected value leaves the previous interval in force.
  if (value.empty() || *end != '\0' || seconds <= 0) {
    eng::LogWarning("ads", "banner refresh '" + value + "' is not a positive number of seconds");
    return;
  }
  m_banner.refreshSeconds = float(seconds);
}

void HouseAdsService::TickBanner(float dt) {
  Placement& b = m_banner;
  if (!b.created) return;
  const HouseAdState state = m_config.State(AdFormat::Banner);
  if (state == HouseAdState::None && !b.loaded) return;
  // A hidden banner does not refresh: its next impression waits until it is shown again.
  if (b.loaded && !b.visible) return;
  b.elapsed += dt;
  // One timer serves both phases: the load time until the first creative, then the refresh
  // interval. The interval is read every tick, so a new one affects the round in progress.
  const float due = b.loaded ? b.refreshSeconds : m_config.loadSeconds[size_t(AdFormat::Banner)];
  if (b.elapsed + 1e-6f < due) return;
  b.elapsed = 0;
  if (state == HouseAdState::None) return;  // a refresh that finds nothing keeps the old creative
  if (state == HouseAdState::Fail || !Fills()) {
    // A failed first load waits for the next refresh round, as the services do.
    if (!b.loaded) b.elapsed = -(b.refreshSeconds - due);
    m_events.LoadFailed(b.id, AdFormat::Banner, kErrorNoFill);
    return;
  }
  b.loaded = true;
  RefreshPlacements();
  m_events.Loaded(b.id, Info(AdFormat::Banner, b.id));
  // Visibility is read after the event, so a handler that shows the banner on Loaded gets its
  // impression paid, and one that hides or destroys it does not.
  if (b.visible && state != HouseAdState::NoDisplay) PayImpression(AdFormat::Banner, b.id);
}

void HouseAdsService::CreateMRec(const std::string& adUnitId) {
  if (!m_initialized || m_mrec.created) return;
  m_mrec.id = adUnitId;
  m_mrec.created = true;
  m_mrec.elapsed = 0;
}

void HouseAdsService::ShowMRec(const std::string& adUnitId) {
  if (!m_mrec.created || m_mrec.id != adUnitId) return;
  // Showing it again while visible pays nothing more; hiding and showing starts a new impression.
  // TickMRec makes the payment, once the load is in.
  if (!m_mrec.visible) m_mrec.paidThisShow = false;
  m_mrec.visible = true;
  RefreshPlacements();
}

void HouseAdsService::HideMRec(const std::string& adUnitId) {
  if (m_mrec.id != adUnitId) return;
  m_mrec.visible = false;
  RefreshPlacements();
}

void HouseAdsService::TickMRec(float dt) {
  Placement& m = m_mrec;
  if (!m.created) return;
  const HouseAdState state = m_config.State(AdFormat::MRec);
  if (!m.loaded) {
    if (state == HouseAdState::None) return;
    m.elapsed += dt;
    if (m.elapsed + 1e-6f < m_config.loadSeconds[size_t(AdFormat::MRec)]) return;
    m.elapsed = 0;
    if (state == HouseAdState::Fail || !Fills()) {
      // Unlike the banner's wait, the load time comes on top: a refresh of 30 s and a load of 0.5
      // s retry after 30.5 s.
      m.elapsed = -m_banner.refreshSeconds;  // tries again a refresh round later
      m_events.LoadFailed(m.id, AdFormat::MRec, kErrorNoFill);
      return;
    }
    m.loaded = true;
    m_events.Loaded(m.id, Info(AdFormat::MRec, m.id));
  }
  if (m.visible && !m.paidThisShow && state != HouseAdState::NoDisplay) {
    m.paidThisShow = true;
    PayImpression(AdFormat::MRec, m.id);
  }
}

// Compares the wanted layout with the last one applied and calls the cards only on a difference,
// so it can run every frame. Undrawn layouts keep their default fields and compare equal; screen
// size and canvas fit are included so that a rotation lays a visible placement out again.
void HouseAdsService::RefreshPlacements() {
  BannerLayout banner;
  banner.drawn = m_banner.created && m_banner.loaded && m_banner.visible &&
                 m_config.State(AdFormat::Banner) != HouseAdState::NoDisplay;
  if (banner.drawn) {
    banner.top = m_banner.top;
    banner.heightPx = Dp(kBannerDp);
    banner.background = m_banner.background;
    banner.screen = m_cards.ScreenSize();
    banner.fit = m_cards.CanvasFit();
  }
  if (m_bannerLaidOut != banner) {
    m_bannerLaidOut = banner;
    if (banner.drawn)
      m_cards.ShowBanner(banner.top, banner.heightPx, banner.background);
    else
      m_cards.HideBanner();
  }
  // Worked out after the banner, since making room for the strip can change the canvas scale that
  // CanvasFit reports.
  MRecLayout mrec;
  mrec.drawn =
      m_mrec.created && m_mrec.loaded && m_mrec.visible && m_config.State(AdFormat::MRec) != HouseAdState::NoDisplay;
  if (mrec.drawn) {
    mrec.sizePx = {Dp(kMRecWidthDp), Dp(kMRecHeightDp)};
    mrec.screen = m_cards.ScreenSize();
    mrec.fit = m_cards.CanvasFit();
  }
  if (m_mrecLaidOut != mrec) {
    m_mrecLaidOut = mrec;
    if (mrec.drawn)
      m_cards.ShowMRec(mrec.sizePx);
    else
      m_cards.HideMRec();
  }
}

}  // namespace qp

// The real screens (as the scene assembly builds them) on a real progress store in a scratch
// folder, with the real ad facade over the house ads service in harness timing (loads answer at
// once, a viewer closes every full-screen ad after 1 s), driven through a main loop with the
// effect runners in frames of 1/64 s (exact in binary, so delays end on known frames). The
// UIProc hooks that stand for parts of the game not in this build are recorders here; there is
// no run controller, so a level start shows as the main menu coming up over it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads/house_ads_service.h"
#include "app/assembly/screens_assembly.h"
#include "app/harness_click.h"
#include "base/analytics_trace.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/url_opener.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"
#include "fx/engine_effect_host.h"
#include "fx/sounds_man.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "game/ads_fixture.h"
#include "screens/ui_proc.h"

namespace qptest {

class ScreensTest : public ::testing::Test {
 public:
  static constexpr float kDt = 1.0f / 64;

  struct Event {
    std::string via;
    std::string name;
    qp::Params params;
  };

 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qp-screens-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/store.db"));
    clock.SetStart(eng::DateTime(2026, 3, 14, 12, 0, 0));
    clock.SetSecondsSource([] { return eng::Time::RealTime(); });
    eng::Time::Reset();
    eng::Trace::SetWriter([this](const std::string& line) {
      lines.push_back(line);
      trace.push_back(nlohmann::json::parse(line));
    });
    qp::AnalyticsTrace::SetSink([this](const char* via, const std::string& name, const qp::Params& p) {
      events.push_back({via, name, p});
    });
    qp::EffectHost::Install(&host);
    eng::UrlOpener::Instance().SetMode(eng::UrlOpener::Mode::Record);
    eng::UrlOpener::Instance().SetObserver([this](const std::string& a, bool) { urls.push_back(a); });
  }

  void TearDown() override {
    qp::ADs_Applovin::Reset();
    qp::ADs::Reset();
    loop.reset();
    scene.reset();
    qp::Stats::Shutdown();
    qp::SoundsMan::MuteSFX(false);
    qp::Vibro::Mute(false);
    qp::EffectHost::Install(nullptr);
    qp::AnalyticsTrace::SetSink({});
    eng::Trace::SetWriter(nullptr);
    eng::UrlOpener::Instance().SetObserver(nullptr);
    store.Close();
    std::filesystem::remove_all(m_dir);
  }

  // Starts the scene: Stats on the store, every screen built, the hooks recording, then the
  // canvas activated (UIProc's start-up runs). `beforeActivate` may change hooks or the store.
  void Launch(std::function<void()> beforeActivate = {}) {
    qp::Stats::Init(store, clock, remote);
    scene = std::make_unique<eng::Scene>();
    loop = std::make_unique<eng::MainLoop>(*scene);
    loop->AddSystem(&effects);
    scene->CreateObject("Services")->AddComponent<qp::TimerCall>();
    ads = scene->CreateObject("HouseAds")->AddComponent<qp::HouseAdsService>();
    qp::HouseAdsConfig adConfig;
    adConfig.UseHarnessTiming(1.0f);
    adConfig.ApplyStates(adStates);
    ads->SetConfig(adConfig);
    qp::ADs_Applovin::Configure(ads, adstest::TestUnits());
    qp::ScreensConfig config;
    config.debuggerTarget = 321;
    config.storeUrl = "https://apps.example.invalid/quarrypop";
    config.socialUrl = "https://social.example.invalid/vell";
    s = qp::BuildScreens(*scene, config);
    auto& h = s.ui->m_hooks;
    h.startAnalytics = [this] { calls.push_back("startAnalytics"); };
    h.skinOfferCheckShow = [this] {
      calls.push_back("SkinOffer.CheckShow");
      return false;
    };
    if (beforeActivate) beforeActivate();
    qp::ActivateScreens(s);
    Frame();
    Run(0.1);  // the ad service starts and its first loads answer
  }

  // Ends the scene and the process-wide state as a quit would; a later Launch starts afresh
  // on the same store.
  void Quit() {
    qp::ADs_Applovin::Reset();
    qp::ADs::Reset();
    loop.reset();
    scene.reset();
    qp::Stats::Shutdown();
  }

  void Frame() { loop->Frame(kDt); }
  // Frames until `seconds` more of game time have passed.
  void Run(double seconds) {
    const double end = eng::Time::GameTime() + seconds - 1e-9;
    while (eng::Time::GameTime() < end) Frame();
  }
  // Lets the viewer watch the full-screen ad on show to its end (the reward, if any, follows).
  void WatchAd() { Run(1.1); }
  // `ad` trace events as "format:event".
  int AdEvents(const std::string& formatEvent) const {
    int n = 0;
    for (const auto& e : trace)
      if (e["ev"] == "ad" && e["format"].get<std::string>() + ":" + e["event"].get<std::string>() == formatEvent) ++n;
    return n;
  }
  bool Click(const std::string& target, std::optional<nlohmann::json> arg = std::nullopt) {
    return qp::ClickByHandler(target, arg);
  }

  qp::Stats& St() { return qp::Stats::Instance(); }
  int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
  std::vector<nlohmann::json> Screens(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : trace)
      if (e["ev"] == "screen" && e["name"] == name) out.push_back(e);
    return out;
  }
  // Times the main menu came up over a new build of a level (after the one of the start-up).
  int LevelStarts() const {
    int n = -1;
    for (const auto& e : trace) n += e["ev"] == "screen" && e["name"] == "WndMainMenu" && e["visible"] == true;
    return n;
  }
  const Event* FindEvent(const std::string& via, const std::string& name) const {
    for (const auto& e : events)
      if (e.via == via && e.name == name) return &e;
    return nullptr;
  }

  std::string m_dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  qp::EngineEffectHost host;
  qp::EffectSystem effects;
  std::unique_ptr<eng::Scene> scene;
  std::unique_ptr<eng::MainLoop> loop;
  qp::Screens s;

  qp::HouseAdsService* ads = nullptr;
  std::string adStates = "interstitial=ready,rewarded=ready,banner=ready,mrec=ready";  // before Launch
  std::vector<std::string> calls;
  std::vector<nlohmann::json> trace;
  std::vector<std::string> lines;  // the trace as written
  std::vector<Event> events;
  std::vector<std::string> urls;
};

}  // namespace qptest

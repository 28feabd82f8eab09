// A small ad scene for the ad tests: the progress store on a real SQLite file, a clock on real
// run time, the house ads service on its own object in a scene driven frame by frame, the
// adapter configured with the build's ad units, the delayed calls (TimerCall), fake
// analytics clients that record what reaches them, and the `ad` trace collected as
// "format:event" strings.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads/house_ads_service.h"
#include "base/analytics.h"
#include "base/analytics_trace.h"
#include "base/firebase_man.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/device_info.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/timer_call.h"

namespace adstest {

class RecordingAppAnalytics : public qp::AppAnalyticsClient {
 public:
  void CheckAndFixDependencies(DependencyCallback done) override { done(DependencyStatus::Available); }
  void SetSessionTimeout(double) override {}
  void LogEvent(const std::string& name, const qp::Params& params) override { events.push_back({name, params}); }
  std::vector<std::pair<std::string, qp::Params>> events;
};

class RecordingAttribution : public qp::AttributionClient {
 public:
  void Init(const std::string&, const std::string&) override {}
  void StartDataCollection() override {}
  void StartAdRevenue() override {}
  void SendEvent(const std::string&, const qp::StrParams&) override {}
  void LogAdRevenue(const std::string& network, const std::string& mediation, const std::string& currency,
                    double revenue, const qp::StrParams& extra) override {
    std::string line = network + " via " + mediation + " " + std::to_string(revenue) + " " + currency;
    for (const auto& [k, v] : extra) line += " " + k + "=" + v;
    revenues.push_back(line);
  }
  std::vector<std::string> revenues;
};

inline qp::AdUnits TestUnits() {
  qp::AdUnits u;
  u.sdkKey = std::string(86, 'k');
  u.interstitial = "00000000000000a1";
  u.rewarded = "00000000000000b2";
  u.banner = "00000000000000c3";
  u.mrec = "00000000000000d4";
  return u;
}

class AdScene : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qp-ads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/store.db"));
    eng::Time::Reset();
    eng::DeviceInfo::Instance().Reset();
    clock.SetStart(eng::DateTime(2026, 5, 4, 10, 0, 0));
    clock.SetSecondsSource([] { return eng::Time::RealTime(); });
    qp::ADs::Reset();
    qp::ADs_Applovin::Reset();
    qp::FireBaseMan::Reset();
    qp::Analytics::Reset();
    qp::FireBaseMan::SetClient(&appAnalytics);
    qp::Analytics::SetAttributionClient(&attribution);
    qp::AnalyticsTrace::SetSink([this](const char* via, const std::string& name, const qp::Params& p) {
      analytics.push_back(std::string(via) + " " + name + " " + qp::ParamsToJson(p).dump());
    });
    eng::Trace::SetWriter([this](const std::string& line) {
      auto j = nlohmann::json::parse(line);
      if (j["ev"] != "ad") return;
      ad.push_back(j["format"].get<std::string>() + ":" + j["event"].get<std::string>());
      adTimes.push_back(j["t"].get<double>());
    });
    qp::Stats::Init(store, clock, remote);
    loop = std::make_unique<eng::MainLoop>(scene);
    scene.CreateObject("Services")->AddComponent<qp::TimerCall>();
    service = scene.CreateObject("HouseAds")->AddComponent<qp::HouseAdsService>();
    qp::HouseAdsConfig config;
    config.UseHarnessTiming(1.0f);
    service->SetConfig(config);
    qp::ADs_Applovin::Configure(service, TestUnits());
  }
  void TearDown() override {
    qp::ADs_Applovin::Reset();
    qp::ADs::Reset();
    loop.reset();
    qp::Stats::Shutdown();
    qp::FireBaseMan::Reset();
    qp::Analytics::Reset();
    qp::AnalyticsTrace::SetSink({});
    eng::Trace::SetWriter(nullptr);
    eng::DeviceInfo::Instance().Reset();
    store.Close();
    std::filesystem::remove_all(m_dir);
  }

  // The player's timing, as in a window: latency from the config, no simulated viewer.
  void PlayerTiming() {
    qp::HouseAdsConfig c;
    c.initSeconds = 0;
    c.loadSeconds = {0.8f, 1.2f, 0.5f, 0.5f};
    c.interstitialSeconds = 5;
    c.rewardedSeconds = 15;
    service->SetConfig(c);
  }
  // Remote settings as a fetch that answered 200.
  void Remote(const nlohmann::json& values) { remote.CompleteLocally(values, 200); }
  // Runs frames of 1/60 s for that long.
  void Step(double seconds) {
    const int frames = int(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) loop->Frame(1.0f / 60.0f);
  }
  // The consent step's start of the ads, then frames until the first loads answered.
  void StartAds(qp::ADType type = qp::ADType::All, bool banner = true) {
    qp::ADs::UserConsent(true);
    qp::ADs::Command("set_restricted_user_false");
    qp::ADs::Init(type, banner);
    Step(0.1);
  }
  int Count(const std::string& formatEvent) const { return int(std::count(ad.begin(), ad.end(), formatEvent)); }

  std::string m_dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  eng::Scene scene;
  std::unique_ptr<eng::MainLoop> loop;
  qp::HouseAdsService* service = nullptr;
  RecordingAppAnalytics appAnalytics;
  RecordingAttribution attribution;
  std::vector<std::string> ad;
  std::vector<double> adTimes;
  std::vector<std::string> analytics;
};

}  // namespace adstest

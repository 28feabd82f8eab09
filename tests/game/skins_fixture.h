// The small world of the skin-screen tests: the progress store on a scratch SQLite file with a
// clock stepped by hand, a scene with its main loop, effect runners and the game's effect host, and the analytics
// events captured in order. Launch() starts (or restarts, as a new process would) Stats at a
// date; Frames() runs the loop at 0.02 s a frame (game and real time alike, and the device
// clock with them); clock.Shift moves the device clock alone.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/analytics_trace.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_host.h"
#include "fx/effect_proc.h"
#include "fx/engine_effect_host.h"
#include "screens/skin_unlock_sys.h"

namespace qptest {

struct SentEvent {
  std::string via;
  std::string name;
  qp::Params params;
};

class SkinsWorld : public ::testing::Test {
 protected:
  static constexpr float kFrame = 0.02f;

  void SetUp() override {
    char pattern[] = "/tmp/qp-skins-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/progress.db"));
    clock.SetSecondsSource([] { return eng::Time::RealTime(); });
    qp::AnalyticsTrace::SetSink([this](const char* via, const std::string& name, const qp::Params& p) {
      events.push_back({via, name, p});
    });
    eng::Time::Reset();
    scene = std::make_unique<eng::Scene>();
    loop = std::make_unique<eng::MainLoop>(*scene);
    loop->AddSystem(&effects);
    qp::EffectHost::Install(&effectHost);
  }
  void TearDown() override {
    qp::EffectHost::Install(nullptr);
    loop.reset();
    scene.reset();
    qp::SkinUnlockSys::Shutdown();
    qp::Stats::Shutdown();
    qp::AnalyticsTrace::SetSink({});
    store.Close();
    std::filesystem::remove_all(m_dir);
  }

  // A launch of the game on that date: Stats starts afresh, the goal system with it.
  void Launch(const eng::DateTime& now) {
    qp::SkinUnlockSys::Shutdown();
    qp::Stats::Shutdown();
    clock.SetStart(now);
    qp::Stats::Init(store, clock, remote);
  }
  qp::Stats& S() { return qp::Stats::Instance(); }
  qp::SkinUnlockSys& Goals() { return qp::SkinUnlockSys::Instance(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop->Frame(kFrame);
  }
  void RunFor(double s) { Frames(int(s / kFrame + 0.5)); }

  std::vector<SentEvent> EventsNamed(const std::string& name) const {
    std::vector<SentEvent> out;
    for (const auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }

  std::string m_dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  std::vector<SentEvent> events;
  std::unique_ptr<eng::Scene> scene;
  std::unique_ptr<eng::MainLoop> loop;
  qp::EffectSystem effects;
  qp::EngineEffectHost effectHost;  // UI text, opacity and rectangles of the real widgets
};

}  // namespace qptest

// A bonus stage on a real main loop with physics and effects, and the progress store on a real
// SQLite store in a scratch folder: the generated stage (funnel, cup, stack) as the game builds
// it, a list of 24 ball skin models (plain BallSkin roots named "Skin<i>"), the player's Ball
// showing the stored skin, and a record of the run controller's calls.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ball/ball.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "base/stats.h"
#include "bonus/bonus_links.h"
#include "bonus/bonus_stage.h"
#include "bonus/cupp.h"
#include "bonus/digg_brick.h"
#include "bonus/digg_finish.h"
#include "bonus/digg_ring.h"
#include "bonus/funnel.h"
#include "bonus/gift_box_proc.h"
#include "bonus/stack_digg.h"
#include "engine/core/log.h"
#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"

namespace bonus_test {

struct StoreWrite {
  std::string key;
  int value;
  double time;
};

class BonusRig : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    eng::Time::Reset();
    eng::Physics::ResetLayers();
    eng::Random::InitState(11);
    char pattern[] = "/tmp/qp-bonus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/progress.db"));
    store.SetObserver([this](const std::string& key, const std::optional<eng::KeyValueStore::Value>& v) {
      const int* i = v ? std::get_if<int32_t>(&*v) : nullptr;
      writes.push_back({key, i ? *i : -999, eng::Time::GameTime()});
    });
    eng::SetLogSink([this](eng::LogLevel, std::string_view tag, std::string_view msg) {
      logs.push_back(std::string(tag) + ": " + std::string(msg));
    });
    qp::Stats::Init(store, clock, remote);
    loop.AddSystem(&world);
    loop.AddSystem(&effects);

    skins = scene.CreateObject("BallSkinMan")->AddComponent<qp::BallSkinMan>();
    for (int i = 0; i < kSkins; ++i) {
      eng::Object* model = scene.CreateTemplate("Skin" + std::to_string(i));
      model->AddComponent<qp::BallSkin>();
      skins->m_listBalls.emplace_back(model);
    }
    ballModel = skins->GetSkinInd(0);
    player = scene.CreateObject("Ball")->AddComponent<qp::Ball>();
    player->m_selectedSkin = [] { return qp::Stats::Instance().skin(); };
  }

  void TearDown() override {
    qp::BonusLinks::Reset();
    qp::Stats::Shutdown();
    eng::SetLogSink({});
    store.Close();
    std::filesystem::remove_all(m_dir);
    eng::Physics::ResetLayers();
  }

  qp::Stats& S() { return qp::Stats::Instance(); }

  // The stage, woken, with the run controller's calls recorded.
  void Build(std::vector<qp::Skin> themes = {}) {
    qp::BonusStageDesc desc;
    desc.stackThemes = std::move(themes);
    stage = qp::BuildBonusStage(scene, desc);
    stage.cupp->m_onCuppFilled = [this](qp::Cupp& c) { filled.push_back({eng::Time::GameTime(), c.IsCapFull()}); };
    stage.cupp->m_onFinish = [this] { finishes.push_back(eng::Time::GameTime()); };
    stage.cupp->m_onMoveCamera = [this](const eng::Vec3& p) { cameraMoves.push_back(p); };
    stage.giftBox->m_onFinish = [this] { finishes.push_back(eng::Time::GameTime()); };
    stage.funnelObject->SetActive(true);
    Frames(1);  // Start: the cup resets and loads its held balls
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop.Frame(kDt);
  }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  // Runs frames until the predicate holds or the time is up; true when it held.
  template <class F>
  bool RunUntil(F&& done, double maxSeconds) {
    const double end = eng::Time::GameTime() + maxSeconds;
    while (eng::Time::GameTime() < end) {
      if (done()) return true;
      loop.Frame(kDt);
    }
    return done();
  }

  // A live ball of the player at a world position, falling.
  eng::Object* Ball(const eng::Vec3& pos, const eng::Vec3& velocity = eng::Vec3(0)) {
    eng::Object* b = scene.Instantiate(ballModel, nullptr, pos, eng::Quat(1, 0, 0, 0));
    auto* rb = b->AddComponent<eng::RigidBody>();
    rb->SetVelocity(velocity);
    b->AddComponent<eng::SphereCollider>()->SetRadius(0.2f);
    return b;
  }
  eng::Vec3 CupTop() const {
    return stage.cupp->GetTransform().TransformPoint(eng::Vec3(0, qp::BonusLayout::kCupHeight + 0.3f, 0));
  }
  size_t Held() const { return stage.cupp->m_ballPoint->Children().size(); }
  std::vector<int> WritesOf(const std::string& key) const {
    std::vector<int> out;
    for (const auto& w : writes)
      if (w.key == key) out.push_back(w.value);
    return out;
  }

  eng::Scene scene;
  eng::MainLoop loop{scene};
  eng::PhysicsWorld world{scene};
  qp::EffectSystem effects;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  static constexpr int kSkins = 24;
  qp::BallSkinMan* skins = nullptr;
  eng::Object* ballModel = nullptr;  // skin 0
  qp::Ball* player = nullptr;
  qp::BonusStage stage;

  struct Filled {
    double time;
    bool full;
  };
  std::vector<Filled> filled;
  std::vector<double> finishes;
  std::vector<eng::Vec3> cameraMoves;
  std::vector<StoreWrite> writes;
  std::vector<std::string> logs;

  // The name of the model the player's ball shows.
  std::string ShownSkin() const { return player->m_skin ? player->m_skin->GetObject()->Name() : ""; }

 private:
  std::string m_dir;
};

}  // namespace bonus_test

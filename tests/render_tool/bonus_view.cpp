// Bonus view: the generated bonus stage (AssembleBonus) played through one of its moments in a
// window and written as a screenshot, with spheres standing in for the player's balls:
//   cup    split balls falling through the funnel into a cup that holds 8
//   pour   a full cup tipping over and dropping its balls in threes
//   break  the poured balls on the stack a few seconds later
//   gift   the stack's finish broken: the stack bursts and the gift box opens
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build/tests/bonus_view --moment pour --screenshot /tmp/pour.png
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/assembly/bonus_assembly.h"
#include "app/engine_runtime.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "bonus/cupp.h"
#include "bonus/digg_finish.h"
#include "bonus/stack_digg.h"
#include "engine/core/main_loop.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"
#include "game/stats.h"
#include "tower/skin_man.h"

int main(int argc, char** argv) {
  std::string moment = "pour";
  std::string screenshot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--moment")
      moment = argv[i + 1];
    else if (a == "--screenshot")
      screenshot = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: bonus_view [--moment cup|pour|break|gift] [--screenshot FILE.png]\n");
      return 2;
    }
  }
  const std::string dir = std::filesystem::temp_directory_path() / "qp-bonus-view";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  int code = 0;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote(nullptr);
  if (!store.Open(dir + "/store.db")) return 1;
  qp::Stats::Init(store, clock, remote);
  qp::Stats::Instance().cupBalls(moment == "cup" ? 8 : 10);
  eng::Random::InitState(5);
  {

    eng::Scene scene;
    eng::MainLoop loop(scene);
    qp::Options options;
    std::string error;
    qp::EngineRuntime engine;
    if (!engine.Start(options, QP_CONTENT_DIR, scene, loop, error)) {
      std::fprintf(stderr, "bonus_view: %s\n", error.c_str());
      return 1;
    }
    qp::EffectSystem effects;
    loop.AddSystem(&effects);

    qp::SkinMan skins;
    skins.SetBuiltInSkins();
    skins.LoadSkinsFile(std::string(QP_CONTENT_DIR) + "/themes.json");
    const qp::Skin& skin = skins.GetSkin(1);

    eng::Object* ballModel = scene.CreateTemplate("ViewBallModel");
    ballModel->AddComponent<qp::BallSkin>();
    auto* skinList = scene.CreateObject("skins")->AddComponent<qp::BallSkinMan>();
    skinList->m_listBalls.emplace_back(ballModel);
    auto ballMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ball");
    ballMaterial->SetColor(skin.colBall);
    ballModel->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MakeSphere(0.2f)), ballMaterial);

    qp::BonusAssemblyLinks links;
    links.stackThemes = skins.m_list;
    qp::BonusStage stage = qp::AssembleBonus(scene, links);
    qp::Cupp* cup = stage.cupp;

    const eng::Vec3 mid = (cup->GetTransform().Position() + cup->GetStackDiggPos()) * 0.5f;
    eng::Object* cam = scene.CreateObject("camera");
    const eng::Vec3 eye = mid + eng::Vec3(0, 3.5f, 15.5f);
    cam->GetTransform().SetPosition(eye);
    cam->GetTransform().SetRotation(eng::LookRotation(mid - eye));
    cam->AddComponent<eng::Camera>()->SetFieldOfView(60);
    eng::Object* sun = scene.CreateObject("sun");
    sun->GetTransform().SetRotation(eng::LookRotation({0.35f, -1.0f, -0.55f}));
    sun->AddComponent<eng::DirectionalLight>();
    auto* bg = scene.CreateObject("background")->AddComponent<eng::Background>();
    bg->GetMaterial()->SetColor("_Color0", skin.colBG1);
    bg->GetMaterial()->SetColor("_Color1", skin.colBG2);

    int frame = 0;
    auto run = [&](float seconds) {
      for (int n = int(seconds * 60); n > 0; --n, ++frame) {
        loop.Frame(1.0f / 60.0f);
        engine.Present();
      }
    };
    auto ball = [&](const eng::Vec3& pos, const eng::Vec3& v) {
      eng::Object* b = scene.Instantiate(ballModel, nullptr, pos, eng::Quat(1, 0, 0, 0));
      b->AddComponent<eng::RigidBody>()->SetVelocity(v);
      b->AddComponent<eng::SphereCollider>()->SetRadius(0.2f);
    };
    run(0.1f);
    cup->SetWaitBalls(3);
    for (int i = 0; i < 3; ++i) ball(eng::Vec3(0, 9, 1.05f), eng::Vec3(float(i - 1) * 4, -2, 0));
    if (moment == "cup") {
      run(2.2f);
    } else {
      run(6.0f);  // counted, settled, the stack has risen
      cup->Touch(true);
      if (moment == "pour") run(0.75f);
      if (moment == "break") run(3.0f);
      if (moment == "gift") {
        run(2.0f);
        eng::Contact c;
        c.other = scene.Instantiate(ballModel, nullptr, eng::Vec3(0, -100, 0), eng::Quat(1, 0, 0, 0));
        stage.stack->m_objFinish->GetComponent<qp::DiggFinish>()->OnCollisionEnter(c);
        run(2.6f);
      }
    }
    std::printf("%s: held %d, dropped %zu, digging level %d\n", moment.c_str(), qp::Stats::Instance().cupBalls(),
                stage.ballsDropped->Children().size(), qp::Stats::Instance().levelDigg());
    if (!screenshot.empty() && !engine.Render().SaveScreenshot(screenshot)) code = 1;
  }
  qp::Stats::Shutdown();
  std::filesystem::remove_all(dir);
  return code;
}

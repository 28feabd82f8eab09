// Bonus view: the generated bonus stage (AssembleBonus) played through one of its moments in a
// window and written as a screenshot, with spheres standing in for the player's balls:
//   cup    split balls falling through the funnel into a cup that holds 8
//   pour   a full cup tipping over and dropping its balls in threes
//   break  the poured balls on the stack a few seconds later
//   gift   the stack's finish broken: the stack bursts and the gift box opens
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build/tests/bonus_view --moment pour --screenshot /tmp/pour.png
#include <cstdio>
#include <string>

#include "app/assembly/bonus_assembly.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "base/stats.h"
#include "bonus/cupp.h"
#include "bonus/digg_finish.h"
#include "bonus/stack_digg.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "tower/skin_man.h"
#include "view_rig.h"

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
  eng::Random::InitState(5);
  viewtool::ViewRig rig("bonus-view");
  if (!rig.Ok()) return 1;
  qp::Stats::Instance().cupBalls(moment == "cup" ? 8 : 10);
  eng::Scene& scene = rig.Scene();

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
  rig.Stage(mid + eng::Vec3(0, 3.5f, 15.5f), mid, skin);
  auto ball = [&](const eng::Vec3& pos, const eng::Vec3& v) {
    eng::Object* b = scene.Instantiate(ballModel, nullptr, pos, eng::Quat(1, 0, 0, 0));
    b->AddComponent<eng::RigidBody>()->SetVelocity(v);
    b->AddComponent<eng::SphereCollider>()->SetRadius(0.2f);
  };
  rig.Run(0.1f);
  cup->SetWaitBalls(3);
  for (int i = 0; i < 3; ++i) ball(eng::Vec3(0, 9, 1.05f), eng::Vec3(float(i - 1) * 4, -2, 0));
  if (moment == "cup") {
    rig.Run(2.2f);
  } else {
    rig.Run(6.0f);  // counted, settled, the stack has risen
    cup->Touch(true);
    if (moment == "pour") rig.Run(0.75f);
    if (moment == "break") rig.Run(3.0f);
    if (moment == "gift") {
      rig.Run(2.0f);
      eng::Contact c;
      c.other = scene.Instantiate(ballModel, nullptr, eng::Vec3(0, -100, 0), eng::Quat(1, 0, 0, 0));
      stage.stack->m_objFinish->GetComponent<qp::DiggFinish>()->OnCollisionEnter(c);
      rig.Run(2.6f);
    }
  }
  std::printf("%s: held %d, dropped %zu, digging level %d\n", moment.c_str(), qp::Stats::Instance().cupBalls(),
              stage.ballsDropped->Children().size(), qp::Stats::Instance().levelDigg());
  return rig.Screenshot(screenshot) ? 0 : 1;
}

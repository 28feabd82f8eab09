// Ball view: the real tower, ball, finish and camera content (AssembleTower, AssembleBall,
// MakeFinishTemplate, AssembleCamera) in a window, played by the built-in player on a turning
// tower, with a screenshot at a chosen moment, to judge the ball's look in play.
//
//   xvfb-run -s "-screen 0 1080x1920x24" build/tests/ball_view --shot drop --screenshot /tmp/drop.png
//
// Options: --shot bounce|drop|fire|finish|glass (default bounce), --skin N, --level N,
// --seconds S (when to take the picture; each shot has its own default), --screenshot FILE.png.
// With BALL_VIEW_LIST set it lists the drawn meshes, particle systems and trails at the end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/assembly/ball_assembly.h"
#include "app/assembly/camera_assembly.h"
#include "app/assembly/finish_assembly.h"
#include "app/assembly/tower_assembly.h"
#include "app/autoplay.h"
#include "ball/ball.h"
#include "ball/ball_mover.h"
#include "ball/camera_proc.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/trail_renderer.h"
#include "fx/engine_effect_host.h"
#include "tower/road_builder.h"
#include "tower/rotate_spin.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"
#include "tower/tower_links.h"
#include "view_rig.h"

// Sets the scene up in a fixed order (tower, ball, camera), then steps it frame by frame up to the
// chosen moment and takes the picture. Returns 2 for an unknown option, 1 when the rig can't start
// or the screenshot isn't saved, and 0 otherwise.
int main(int argc, char** argv) {
  std::string shot = "bounce", screenshot;
  int skinIndex = 0, level = 1;
  double seconds = -1;
  // Options are read in name and value pairs, so a last argument with no value after it is not
  // looked at.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--shot")
      shot = v;
    else if (a == "--skin")
      skinIndex = std::atoi(v.c_str());
    else if (a == "--level")
      level = std::atoi(v.c_str());
    else if (a == "--seconds")
      seconds = std::atof(v.c_str());
    else if (a == "--screenshot")
      screenshot = v;
    else {
      std::fprintf(stderr,
                   "usage: ball_view [--shot bounce|drop|fire|finish|glass] [--skin N] [--level N] [--seconds S] "
                   "[--screenshot FILE]\n");
      return 2;
    }
  }
  // Negative means no time was given. Finish and glass share the 0.25 default.
  if (seconds < 0) seconds = shot == "bounce" ? 0.3 : shot == "drop" ? 1.1 : shot == "fire" ? 1.0 : 0.25;
  const bool glass = shot == "glass";
  if (glass) qp::TowerLinks::hasGifts = [] { return 3; };
  // Glass needs at least level 2 here: the default 1 becomes 2, while a given 5 stays 5.
  if (glass && level < 2) level = 2;

  // The clock and the random seed are set before anything is built, so every run starts from the
  // same state.
  eng::Time::Reset();
  eng::Random::InitState(5);
  viewtool::ViewRig rig("ball-view");
  if (!rig.Ok()) return 1;
  eng::Scene& scene = rig.Scene();
  qp::EngineEffectHost host;
  // Tells the caller whether the object had a rigid body to move; without one nothing is moved and
  // the answer is false.
  host.SetRigidMover([](eng::Object* o, const eng::Vec3& p) {
    auto* rb = o->GetComponent<eng::RigidBody>();
    if (rb) rb->MovePosition(p);
    return rb != nullptr;
  });
  qp::EffectHost::Install(&host);

  eng::Object* finishTemplate = qp::MakeFinishTemplate(scene);
  qp::TowerScene tower = qp::AssembleTower(scene, QP_CONTENT_DIR, {finishTemplate, nullptr});
  tower.core->AddComponent<qp::RotateSpin>()->m_speed = 1.4f;
  const qp::Skin& skin = tower.skins->SkinForLevel(level);
  tower.builder->Build(level, skin, tower.shapes->GetShape(level));
  qp::BallScene ball = qp::AssembleBall(scene, QP_CONTENT_DIR, tower.managers);
  // The skin choice must be in place before ChangeSkin. The colour set after it comes from the
  // level's tower skin, not from --skin.
  ball.body->m_selectedSkin = [skinIndex] { return skinIndex; };
  ball.body->ChangeSkin();
  ball.body->SetColor(skin.colBall);
  ball.mover->Reset();
  qp::CameraScene camera = qp::AssembleCamera(scene, false);
  rig.Sky(skin);

  const bool toFinish = shot == "finish" || glass;
  // Needs the tower built, since the height is read from its current finish. The camera rig is put
  // at the ball's height too, so the short shot doesn't begin with the camera far above.
  if (toFinish) {
    // Straight onto the finish: the ball starts just above it.
    const eng::Vec3 f = tower.builder->m_currFinish->GetTransform().Position();
    for (eng::Object* ring : tower.core->Children()) ring->SetActive(false);
    ball.mover->Reset(eng::Vec3(0, f.y + 0.3f, 0));
    camera.rig->GetTransform().SetPosition(eng::Vec3(0, f.y + 0.3f, 0));
  }
  qp::Autoplay* player = nullptr;
  if (shot == "drop" || shot == "fire") {
    player = scene.CreateObject("player")->AddComponent<qp::Autoplay>();
    player->m_ball = ball.mover;
    player->m_press = [&](bool down) { ball.mover->MoveUp(down); };
  }
  bool fireOn = false, pressed = false;
  // Rounds to the nearest frame at 60 a second. The loop includes the last index, so 0.25 s gives
  // 15 and draws 16 frames.
  const int frames = int(seconds * 60 + 0.5);
  for (int f = 0; f <= frames; ++f) {
    const double t = eng::Time::GameTime();
    // The flag makes this happen once; the picture has to be taken later than this for fire mode
    // to show.
    if (shot == "fire" && !fireOn && t > 0.4) {
      ball.body->SetFireMode(true);
      fireOn = true;
    }
    // Pressed once and held: nothing releases it before the picture.
    if (toFinish && !pressed && t > 0.1) {
      ball.mover->MoveUp(true);
      pressed = true;
    }
    // Passed before the frame runs, so the camera gets the position the previous frame left, or
    // the start position on the first one.
    camera.proc->SetBallPos(ball.mover->Pos(), 0.1f);
    rig.Frame();
  }
  // Only the variable's presence counts; even a value of 0 turns the list on.
  if (std::getenv("BALL_VIEW_LIST")) {
    for (eng::MeshRenderer* r : eng::MeshRenderer::All()) {
      const eng::Vec3 p = r->GetTransform().Position();
      std::printf("%s parent=%s at %.2f %.2f %.2f radius %.2f\n", r->GetObject()->Name().c_str(),
                  r->GetObject()->Parent() ? r->GetObject()->Parent()->Name().c_str() : "-", p.x, p.y, p.z,
                  r->GetMesh() ? r->GetMesh()->BoundsRadius() : 0.0f);
    }
    for (eng::ParticleSystem* ps : eng::RenderRegistry<eng::ParticleSystem>::All())
      std::printf("particles %s alive %d n %zu\n", ps->GetObject()->Name().c_str(), ps->IsAlive(),
                  ps->Particles().size());
    for (eng::TrailRenderer* tr : eng::RenderRegistry<eng::TrailRenderer>::All())
      std::printf("trail %s points %zu\n", tr->GetObject()->Name().c_str(), tr->PointCount());
  }
  const bool saved = rig.Screenshot(screenshot);
  // The host is a local declared after the rig, so it is destroyed first. Clearing the pointer
  // keeps the rig's teardown from reaching a dead host.
  qp::EffectHost::Install(nullptr);
  return saved ? 0 : 1;
}

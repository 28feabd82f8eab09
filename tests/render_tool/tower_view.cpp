// Tower view: the real tower content (AssembleTower) built for one level and drawn through the
// app's engine runtime in a window, seen from above the ball's place at the tower's top; writes
// a screenshot after N frames. A sphere stands in for the ball to judge the proportions.
//
//   xvfb-run -s "-screen 0 1080x1920x24" build/tests/tower_view --level 1 --screenshot /tmp/tower1.png
//
// Options: --level N (default 1), --screenshot FILE.png, --frames N (default 5).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/assembly/tower_assembly.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "tower/road_builder.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"
#include "view_rig.h"

int main(int argc, char** argv) {
  int level = 1;
  int frames = 5;
  std::string screenshot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--level")
      level = std::atoi(argv[i + 1]);
    else if (a == "--frames")
      frames = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--screenshot")
      screenshot = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: tower_view [--level N] [--screenshot FILE.png] [--frames N]\n");
      return 2;
    }
  }

  viewtool::ViewRig rig("tower-view");
  if (!rig.Ok()) return 1;
  eng::Scene& scene = rig.Scene();
  qp::TowerScene tower = qp::AssembleTower(scene, QP_CONTENT_DIR);
  const qp::Skin& skin = tower.skins->SkinForLevel(level);
  const int rings = tower.builder->Build(level, skin, tower.shapes->GetShape(level));
  std::printf("level %d: %d rings, shape %s, theme %s\n", level, rings,
              tower.shapes->GetShapeParams(level).name.c_str(), skin.name.c_str());
  rig.Stage({0, 3.2f, 5.2f}, {0, -1.6f, -1.05f}, skin);

  eng::Object* ball = scene.CreateObject("ball");
  auto ballMaterial = eng::Material::Create(eng::ShaderKind::Lit, "ball");
  ballMaterial->SetColor(skin.colBall);
  ball->AddComponent<eng::MeshRenderer>(eng::Mesh::Create(eng::MakeSphere(qp::TowerLayout::kBallRadius)), ballMaterial);
  ball->GetTransform().SetPosition({0, 0.45f, 0});

  for (int f = 0; f < frames; ++f) rig.Frame();
  return rig.Screenshot(screenshot) ? 0 : 1;
}

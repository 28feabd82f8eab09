// The tower's scene content: the theme and shape managers (SkinMan, ShapeMan with one ring
// template per shape), the tower builder with the designer level records, and the tower root
// with its ring core and pole. The app calls AssembleTower once while it builds the scene; the
// finish template and the funnel come from their own assembly and are handed in.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tower/ring_template.h"

namespace qp {

class RoadBuilder;
class ShapeMan;
class SkinMan;

struct TowerAssemblyLinks {
  eng::Object* finishTemplate = nullptr;  // RoadBuilder::m_prefFinish
  eng::Object* funnel = nullptr;          // RoadBuilder::m_objFunnel
};

struct TowerScene {
  eng::Object* managers = nullptr;  // carries SkinMan, ShapeMan and RoadBuilder
  eng::Object* root = nullptr;      // the tower: parent of the core, the finish and the pole
  eng::Object* core = nullptr;      // the rings
  eng::Object* pole = nullptr;
  RoadBuilder* builder = nullptr;
  ShapeMan* shapes = nullptr;
  SkinMan* skins = nullptr;
};

// Reads levels.json, themes.json and shapes.json from contentDir (built-in data for missing or
// broken files) and makes the objects above.
TowerScene AssembleTower(eng::Scene& scene, const std::string& contentDir, const TowerAssemblyLinks& links = {});

}  // namespace qp

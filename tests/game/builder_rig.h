// The tower rig with the real tower builder on it: its core, pole, funnel and a finish template,
// designer records served by default remote values, and the build trace events it writes.
#pragma once
#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "tests/game/tower_rig.h"
#include "tower/road_builder.h"

namespace tower_test {

using eng::Color;
using eng::Object;
using qp::Figure;
using qp::RoadBuilder;
using qp::RoadSettings;

// Wires a RoadBuilder to the inherited scene so that a test can build level 1 from its own
// settings and inspect the result. BuildLevel1 runs the builder, RevealAll then steps its
// visibility, and Rings, Walls and Finish read back what now hangs under the core or is held by
// the builder. Build trace lines pile up in one list across builds.
struct BuilderRig : TowerRig {
  BuilderRig() {
    Object* managers = scene.CreateObject("managers");
    builder = managers->AddComponent<RoadBuilder>();
    builder->m_objCore = core;
    pole = scene.CreateObject("pole", tower);
    builder->m_objCylinder = pole;
    Object* funnelObj = scene.CreateObject("funnel");
    funnel = funnelObj->AddComponent<FakeFunnel>();
    builder->m_objFunnel = funnelObj;
    Object* finish = scene.CreateTemplate("finish");
    finish->AddComponent<FakeFinish>();
    builder->m_prefFinish = finish;
    builder->m_remoteInt = [](const std::string&, int def) { return def; };
    builder->m_relaxLevel = RoadSettings{};
    builder->m_seetingsLoop = {RoadSettings{}};
    skin.objColors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    skin.colWall = Color(0.1f, 0.1f, 0.1f, 1);
    skin.colBall = Color(0.5f, 0, 1, 0.5f);
    eng::Trace::SetWriter([this](const std::string& line) {
      // Matches the raw text, so a space after the colon in the written line would make it miss.
      if (line.find("\"ev\":\"build\"") != std::string::npos) builds.push_back(line);
    });
  }
  // The writer captures this rig, so it must be removed before the list it appends to is
  // destroyed.
  ~BuilderRig() { eng::Trace::SetWriter(nullptr); }

  // Level 1 is served by the first hand-made record.
  int BuildLevel1(const RoadSettings& s) {
    builder->m_settings = {s};
    return builder->Build(1, skin, ringTemplate);
  }
  void RevealAll() {
    // The child count is read again on each pass, so children added or removed by a call change
    // how many calls follow.
    for (size_t k = 0; k < core->Children().size(); ++k) builder->UpdateVisible();
  }
  std::vector<Figure*> Rings() const {
    std::vector<Figure*> rings;
    // Keeps child order; a child without a Figure leaves a null entry, which Walls must not be
    // given.
    for (Object* o : core->Children()) rings.push_back(o->GetComponent<Figure>());
    return rings;
  }
  static std::vector<int> Walls(const Figure* ring) {
    std::vector<int> w;
    // Same form as a ring mask: six parts with a wall at index 4 give 0, 0, 0, 0, 1, 0.
    for (auto& p : ring->m_parts) w.push_back(p->IsWall() ? 1 : 0);
    return w;
  }
  FakeFinish* Finish() const {
    // Null while the builder holds no finish, so check it before use.
    return builder->m_currFinish ? builder->m_currFinish->GetComponent<FakeFinish>() : nullptr;
  }

  RoadBuilder* builder = nullptr;
  Object* pole = nullptr;
  FakeFunnel* funnel = nullptr;
  qp::Skin skin;
  std::vector<std::string> builds;
};

}  // namespace tower_test

// What every view tool opens before it stages its moment: a scratch progress store (Stats), the
// app's engine runtime in a window on one scene with the effect runners, and the usual lighting
// (a camera, a sun, the theme's background gradient). Build one at the top of main (after any
// seeding of the clock or the random generator); it tears everything down when it goes: the
// engine systems first, then the loop and the scene.
#pragma once
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/engine_runtime.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "fx/effect_proc.h"
#include "tower/skin.h"

namespace viewtool {

class ViewRig {
 public:
  // The store lives in the temporary folder "qp-" + tool until the rig goes.
  explicit ViewRig(const std::string& tool)
      : m_tool(tool), m_dir(std::filesystem::temp_directory_path() / ("qp-" + tool)) {
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    if (!m_store.Open(m_dir + "/store.db")) return;
    qp::Stats::Init(m_store, m_clock, m_remote);
    m_scene = std::make_unique<eng::Scene>();
    m_loop = std::make_unique<eng::MainLoop>(*m_scene);
    m_engine = std::make_unique<qp::EngineRuntime>();
    std::string error;
    if (!m_engine->Start(qp::Options{}, QP_CONTENT_DIR, *m_scene, *m_loop, error)) {
      std::fprintf(stderr, "%s: %s\n", m_tool.c_str(), error.c_str());
      return;
    }
    m_loop->AddSystem(&m_effects);
    m_ok = true;
  }
  ~ViewRig() {
    if (m_loop) m_loop->RemoveSystem(&m_effects);
    // The engine systems leave the loop first, then the loop and the scene go.
    m_engine.reset();
    m_loop.reset();
    m_scene.reset();
    if (qp::Stats::IsInitialized()) qp::Stats::Shutdown();
    m_store.Close();
    std::filesystem::remove_all(m_dir);
  }
  ViewRig(const ViewRig&) = delete;
  ViewRig& operator=(const ViewRig&) = delete;

  bool Ok() const { return m_ok; }
  eng::Scene& Scene() { return *m_scene; }
  eng::MainLoop& Loop() { return *m_loop; }
  qp::EngineRuntime& Engine() { return *m_engine; }

  // A camera at eye looking at target, the sun from above and behind, and the theme's sky.
  void Stage(const eng::Vec3& eye, const eng::Vec3& target, const qp::Skin& skin, float fieldOfView = 60) {
    eng::Object* cam = m_scene->CreateObject("camera");
    cam->GetTransform().SetPosition(eye);
    cam->GetTransform().SetRotation(eng::LookRotation(target - eye));
    cam->AddComponent<eng::Camera>()->SetFieldOfView(fieldOfView);
    eng::Object* sun = m_scene->CreateObject("sun");
    sun->GetTransform().SetRotation(eng::LookRotation({0.35f, -1.0f, -0.55f}));
    sun->AddComponent<eng::DirectionalLight>();
    Sky(skin);
  }
  // The theme's background gradient alone, for a tool that brings its own camera and light.
  void Sky(const qp::Skin& skin) {
    auto* bg = m_scene->CreateObject("background")->AddComponent<eng::Background>();
    bg->GetMaterial()->SetColor("_Color0", skin.colBG1);
    bg->GetMaterial()->SetColor("_Color1", skin.colBG2);
  }
  // One frame of 1/60 s, presented.
  void Frame() {
    m_loop->Frame(1.0f / 60.0f);
    m_engine->Present();
  }
  // Frames of 1/60 s for `seconds`, each presented.
  void Run(float seconds) {
    for (int n = int(seconds * 60); n > 0; --n) Frame();
  }
  bool Screenshot(const std::string& file) { return file.empty() || m_engine->Render().SaveScreenshot(file); }

 private:
  std::string m_tool, m_dir;
  eng::KeyValueStore m_store;
  eng::ClockService m_clock;
  eng::RemoteConfig m_remote{nullptr};
  qp::EffectSystem m_effects;
  std::unique_ptr<eng::Scene> m_scene;
  std::unique_ptr<eng::MainLoop> m_loop;
  std::unique_ptr<qp::EngineRuntime> m_engine;
  bool m_ok = false;
};

}  // namespace viewtool

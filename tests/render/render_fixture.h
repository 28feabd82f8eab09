// A scene drawn by a RenderSystem on the null device, with a camera at the origin looking
// along +z, so tests place things by their distance in front of it.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/null_device.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_system.h"

namespace rt {

class RenderFixture : public ::testing::Test {
 protected:
  RenderFixture() : system(device) {
    eng::Time::Reset();
    eng::RenderQuality::Set(eng::RenderQuality::High);
    device.SetRecording(true);
    system.SetDrawableSize(1080, 1920);
    camera = scene.CreateObject("camera")->AddComponent<eng::Camera>();
    camera->SetClipPlanes(0.1f, 200);
  }
  ~RenderFixture() override { eng::RenderQuality::Set(eng::RenderQuality::High); }

  eng::MeshRenderer* AddRenderer(const std::string& name, const eng::MeshPtr& mesh, const eng::MaterialPtr& mat,
                                 const eng::Vec3& pos, eng::Object* parent = nullptr) {
    eng::Object* o = scene.CreateObject(name, parent);
    o->GetTransform().SetPosition(pos);
    return o->AddComponent<eng::MeshRenderer>(mesh, mat);
  }

  int CountDraws(eng::ShaderKind kind) const {
    int n = 0;
    for (const auto& r : device.Records()) n += r.shader == kind;
    return n;
  }

  eng::Scene scene;
  eng::NullDevice device;
  eng::RenderSystem system;
  eng::Camera* camera;
};

}  // namespace rt

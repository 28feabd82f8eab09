#include "engine/render/render_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/background.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/overlay.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_quality.h"
#include "engine/render/render_registry.h"
#include "engine/render/texture_pass.h"
#include "engine/render/trail_renderer.h"

namespace eng {
namespace {

template <class T>
bool InScene(const T* c, const Scene* scene) {
  return c->GetScene() == scene;
}

}  // namespace

RenderSystem::RenderSystem(RenderDevice& device) : m_device(device) {
  RenderDevice::SetActive(&device);
  s_instance = this;
}

RenderSystem::~RenderSystem() {
  if (s_instance == this) s_instance = nullptr;
}

void RenderSystem::SetDrawableSize(int width, int height) {
  m_width = std::max(1, width);
  m_height = std::max(1, height);
  Overlay::SetDrawableSize(Vec2(float(m_width), float(m_height)));
}

void RenderSystem::Render() {
  const auto start = std::chrono::steady_clock::now();
  const Scene* scene = Scene::Current();
  Overlay::SetDrawableSize(Vec2(float(m_width), float(m_height)));
  m_device.BeginFrame(m_width, m_height);
  // Pictures first: the overlay of this very frame may show them.
  TexturePasses::DrawAll(m_device);

  const QualitySettings& q = RenderQuality::Settings();
  const int sw = std::max(1, int(std::lround(m_width * q.resolutionScale)));
  const int sh = std::max(1, int(std::lround(m_height * q.resolutionScale)));
  Camera* camera = Camera::Main();
  if (camera && !InScene(camera, scene)) camera = nullptr;
  m_device.BeginScenePass(sw, sh, q.msaaSamples, camera ? camera->ClearColor() : Color::Black());

  m_stats = {};
  m_stats.sceneWidth = sw;
  m_stats.sceneHeight = sh;
  FrameParams frame;
  frame.targetSize = Vec2(float(sw), float(sh));
  Vec3 eye(0), viewDir(0, 0, 1), right(1, 0, 0), up(0, 1, 0);
  if (camera) {
    const Mat4 view = camera->ViewMatrix();
    frame.viewProj = camera->ProjectionMatrix(float(m_width) / float(m_height)) * view;
    eye = camera->GetTransform().Position();
    // Rows of the view matrix are the camera's axes in world space.
    right = Vec3(view[0][0], view[1][0], view[2][0]);
    up = Vec3(view[0][1], view[1][1], view[2][1]);
    viewDir = -Vec3(view[0][2], view[1][2], view[2][2]);
  }
  frame.cameraPos = eye;
  if (DirectionalLight* light = DirectionalLight::Main(); light && InScene(light, scene)) {
    const Color& c = light->LightColor();
    frame.toLight = -light->Direction();
    frame.lightColor = Vec3(c.r, c.g, c.b) * light->Intensity();
    frame.ambient = Vec3(light->Ambient().r, light->Ambient().g, light->Ambient().b);
    frame.rim = light->Rim();
  } else {
    // No light in the scene: a soft sun from above, in front and to the side.
    frame.toLight = glm::normalize(Vec3(0.4f, 0.8f, -0.45f));
    frame.lightColor = Vec3(0.62f);
    frame.ambient = Vec3(0.42f);
  }
  m_device.SetFrameParams(frame);

  if (Background* bg = Background::Main(); bg && InScene(bg, scene)) bg->Draw(m_device);
  if (camera) {
    CollectRenderers(eye, viewDir, frame.viewProj);
    DrawItems(m_opaque);
    DrawItems(m_transparent);
    DrawEffects(eye, viewDir, right, up);
  }
  m_device.EndScenePass();

  m_device.BeginOverlayPass();
  FrameParams overlay = frame;
  overlay.targetSize = Vec2(float(m_width), float(m_height));
  m_device.SetFrameParams(overlay);
  DrawOverlay();
  m_device.EndFrame();

  m_stats.drawCalls = m_device.LastFrameStats().drawCalls;
  m_stats.instances = m_device.LastFrameStats().instances;
  m_stats.cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void RenderSystem::CollectRenderers(const Vec3& eye, const Vec3& viewDir, const Mat4& viewProj) {
  const Scene* scene = Scene::Current();
  const Frustum frustum(viewProj);
  m_opaque.clear();
  m_transparent.clear();
  for (MeshRenderer* r : MeshRenderer::All()) {
    const MaterialPtr& mat = r->SharedMaterial();
    const MeshPtr& mesh = r->GetMesh();
    if (!r->IsVisible() || !mesh || !mat || mat->IsDestroyed() || mesh->Data().Empty() || !InScene(r, scene))
      continue;
    const Mat4& model = r->GetTransform().WorldMatrix();
    const Vec3 center = Vec3(model * Vec4(mesh->BoundsCenter(), 1));
    if (!frustum.SphereVisible(center, mesh->BoundsRadius() * MaxScale(model))) {
      ++m_stats.culledRenderers;
      continue;
    }
    ++m_stats.visibleRenderers;
    const Color c = r->HasColorOverride() ? r->ColorOverride() : mat->GetColor();
    const DrawItem item{mat.get(), mesh.get(), &model, c.ToVec4(), glm::dot(center - eye, viewDir), mat->RenderQueue()};
    (mat->IsTransparent() ? m_transparent : m_opaque).push_back(item);
  }
  std::sort(m_opaque.begin(), m_opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.material != b.material) return a.material < b.material;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.depth < b.depth;  // front to back inside a batch saves fill
  });
  std::stable_sort(m_transparent.begin(), m_transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.depth > b.depth;
  });
}

// Neighbours with the same material and mesh become one instanced call; the order of the list
// is kept, which is what back-to-front needs.
void RenderSystem::DrawItems(std::vector<DrawItem>& items) {
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i;
    m_instances.clear();
    while (j < items.size() && items[j].material == items[i].material && items[j].mesh == items[i].mesh) {
      m_instances.push_back({*items[j].model, items[j].color});
      ++j;
    }
    // The instance colour carries the material colour (or the override).
    DrawParams params = items[i].material->Params();
    params.color = Vec4(1);
    m_device.DrawMesh(*items[i].mesh, params, m_instances.data(), m_instances.size());
    i = j;
  }
}

void RenderSystem::DrawEffects(const Vec3& eye, const Vec3& viewDir, const Vec3& right, const Vec3& up) {
  const Scene* scene = Scene::Current();
  struct Effect {
    float depth;
    ParticleSystem* particles;
    TrailRenderer* trail;
  };
  std::vector<Effect> effects;
  for (ParticleSystem* p : RenderRegistry<ParticleSystem>::All())
    if (!p->Particles().empty() && p->GetMaterial() && InScene(p, scene))
      effects.push_back({glm::dot(p->GetTransform().Position() - eye, viewDir), p, nullptr});
  for (TrailRenderer* t : RenderRegistry<TrailRenderer>::All())
    if (t->PointCount() >= 2 && t->GetMaterial() && InScene(t, scene))
      effects.push_back({glm::dot(t->GetTransform().Position() - eye, viewDir), nullptr, t});
  std::stable_sort(effects.begin(), effects.end(), [](const Effect& a, const Effect& b) { return a.depth > b.depth; });
  for (const Effect& e : effects) {
    m_vertices.clear();
    DrawParams params;
    if (e.particles) {
      e.particles->BuildVertices(right, up, m_vertices);
      params = e.particles->GetMaterial()->Params();
    } else {
      e.trail->BuildVertices(eye, Time::GameTime(), m_vertices);
      params = e.trail->GetMaterial()->Params();
      params.softDot = false;
      params.cull = CullMode::None;
    }
    params.shader = ShaderKind::Particle;
    params.depthWrite = false;
    m_device.DrawVertices(params, m_vertices.data(), m_vertices.size());
  }
}

void RenderSystem::DrawOverlay() {
  const auto& verts = Overlay::Vertices();
  for (const OverlayBatch& b : Overlay::Batches()) {
    m_vertices.clear();
    // A premultiplied picture takes its tint premultiplied too, so fading it fades its colour.
    const bool premultiplied = b.texture && b.texture->PremultipliedAlpha();
    for (size_t k = b.first; k < b.first + b.count; ++k) {
      Vec4 c = verts[k].color.ToVec4();
      if (premultiplied) c = Vec4(Vec3(c) * c.a, c.a);
      m_vertices.push_back({Vec3(verts[k].pos, 0), verts[k].uv, c});
    }
    DrawParams params;
    params.shader = ShaderKind::Overlay;
    params.blend = premultiplied ? BlendMode::Premultiplied : BlendMode::Alpha;
    params.cull = CullMode::None;
    params.depthTest = false;
    params.depthWrite = false;
    params.texture = b.texture.get();
    if (b.clipped) {
      params.scissor = true;
      params.scissorRect[0] = int(std::floor(b.clip.x));
      params.scissorRect[1] = int(std::floor(b.clip.y));
      params.scissorRect[2] = int(std::ceil(b.clip.w));
      params.scissorRect[3] = int(std::ceil(b.clip.h));
    }
    m_device.DrawVertices(params, m_vertices.data(), m_vertices.size());
  }
  Overlay::Clear();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  width = m_width;
  height = m_height;
  return m_device.ReadPixels(width, height, rgba);
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    LogWarning("render", std::string("screenshot: the ") + m_device.Name() + " device has no pixels to read");
    return false;
  }
  return WritePng(path, w, h, rgba);
}

}  // namespace eng

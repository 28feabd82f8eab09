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
#include "engine/render/mesh_merge.h"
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

// The scene's main light into the frame, or a default one.
void SetLight(FrameParams& frame, const Scene* scene) {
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
  SetLight(frame, scene);
  m_device.SetFrameParams(frame);

  if (Background* bg = Background::Main(); bg && InScene(bg, scene)) bg->Draw(m_device);
  if (camera) {
    CollectRenderers(eye, viewDir, frame.viewProj);
    TrimMergePool();
    m_mergeUsed = 0;
    DrawItems(m_opaque, false);
    DrawItems(m_transparent, true);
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

// Materials are few and renderers of one material mostly come in a row, so a short list beats
// a hash map here.
uint32_t RenderSystem::StateOf(const Material* material) {
  for (auto it = m_stateOf.rbegin(); it != m_stateOf.rend(); ++it)
    if (it->first == material) return it->second;
  DrawParams params = material->Params();
  params.color = Vec4(1);  // the instance colour carries the material colour (or the override)
  uint32_t id = 0;
  while (id < m_states.size() && !SameStateButColor(m_states[id], params)) ++id;
  if (id == m_states.size()) m_states.push_back(params);
  m_stateOf.emplace_back(material, id);
  return id;
}

void RenderSystem::CollectRenderers(const Vec3& eye, const Vec3& viewDir, const Mat4& viewProj) {
  const Scene* scene = Scene::Current();
  const Frustum frustum(viewProj);
  m_opaque.clear();
  m_transparent.clear();
  m_states.clear();
  m_stateOf.clear();
  for (MeshRenderer* r : MeshRenderer::All()) {
    const MaterialPtr& mat = r->SharedMaterial();
    const MeshPtr& mesh = r->GetMesh();
    if (!r->IsVisible() || !mesh || !mat || mat->IsDestroyed() || mesh->Data().Empty() || !InScene(r, scene)) continue;
    const Mat4& model = r->GetTransform().WorldMatrix();
    const Vec3 center = Vec3(model * Vec4(mesh->BoundsCenter(), 1));
    if (!frustum.SphereVisible(center, mesh->BoundsRadius() * MaxScale(model))) {
      ++m_stats.culledRenderers;
      continue;
    }
    ++m_stats.visibleRenderers;
    const Color c = r->HasColorOverride() ? r->ColorOverride() : mat->GetColor();
    std::vector<DrawItem>& list = mat->IsTransparent() ? m_transparent : m_opaque;
    list.push_back({StateOf(mat.get()), mesh.get(), &model, c.ToVec4(), glm::dot(center - eye, viewDir),
                    mat->RenderQueue(), uint32_t(list.size())});
  }
  std::sort(m_opaque.begin(), m_opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.state != b.state) return a.state < b.state;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.depth < b.depth;  // front to back inside a batch saves fill
  });
  // Ties keep the order of collection, as a stable sort would (which takes a buffer every frame).
  std::sort(m_transparent.begin(), m_transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.order < b.order;
  });
}

// Items come sorted; each run of one draw state and queue is drawn by DrawRun.
void RenderSystem::DrawItems(std::vector<DrawItem>& items, bool ordered) {
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i + 1;
    while (j < items.size() && items[j].state == items[i].state && items[j].queue == items[i].queue) ++j;
    DrawRun(items, i, j, ordered);
    i = j;
  }
}

// Inside a run of one draw state, neighbours with the same mesh become one instanced call, and
// groups of small meshes are merged on the CPU into one call. When the run is ordered (back to
// front), only groups next to each other merge, so no triangle changes its place in the order.
void RenderSystem::DrawRun(const std::vector<DrawItem>& items, size_t begin, size_t end, bool ordered) {
  const DrawParams& params = m_states[items[begin].state];
  m_pending.clear();
  size_t pendingVertices = 0;
  const auto flush = [&] {
    if (m_pending.size() == 1) {
      DrawGroup(items, m_pending[0].first, m_pending[0].second, params);
    } else if (!m_pending.empty()) {
      if (m_mergeUsed == m_mergePool.size()) m_mergePool.push_back(Mesh::Create(MeshData{}));
      Mesh& mesh = *m_mergePool[m_mergeUsed++];
      // Refilled in the buffers it had last frame: a warm frame merges without allocating.
      MeshData merged = mesh.TakeData();
      merged.Clear();
      merged.positions.reserve(pendingVertices);
      for (const auto& [a, b] : m_pending)
        for (size_t k = a; k < b; ++k)
          AppendTransformed(items[k].mesh->Data(), *items[k].model, items[k].color, merged);
      mesh.SetData(std::move(merged));
      const InstanceData identity{Mat4(1), Vec4(1)};
      m_device.DrawMesh(mesh, params, &identity, 1);
    }
    m_pending.clear();
    pendingVertices = 0;
  };
  size_t i = begin;
  while (i < end) {
    size_t j = i + 1;
    while (j < end && items[j].mesh == items[i].mesh) ++j;
    const size_t vertices = items[i].mesh->Data().positions.size() * (j - i);
    if (vertices <= kMergeMaxVertices) {
      m_pending.emplace_back(i, j);
      pendingVertices += vertices;
    } else {
      if (ordered) flush();
      DrawGroup(items, i, j, params);
    }
    i = j;
  }
  flush();
}

namespace {
size_t KeptMeshBytes(const MeshData& d) {
  return KeptBytes(d.positions) + KeptBytes(d.normals) + KeptBytes(d.uvs) + KeptBytes(d.colors) + KeptBytes(d.indices);
}
size_t UsedMeshBytes(const MeshData& d) {
  return UsedBytes(d.positions) + UsedBytes(d.normals) + UsedBytes(d.uvs) + UsedBytes(d.colors) + UsedBytes(d.indices);
}
}  // namespace

// Each pool mesh is refilled in the arrays it had, so a slot keeps the most it ever merged unless
// it gives them back once it has held far more than it merged for a while.
void RenderSystem::TrimMergePool() {
  m_mergeSlack.resize(m_mergePool.size());
  for (size_t k = 0; k < m_mergePool.size(); ++k) {
    const MeshData& d = m_mergePool[k]->Data();
    if (m_mergeSlack[k].Oversized(k < m_mergeUsed ? UsedMeshBytes(d) : 0, KeptMeshBytes(d)))
      m_mergePool[k]->SetData(MeshData{});
  }
}

size_t RenderSystem::MergePoolBytes() const {
  size_t bytes = 0;
  for (const auto& mesh : m_mergePool) bytes += KeptMeshBytes(mesh->Data());
  return bytes;
}

void RenderSystem::DrawGroup(const std::vector<DrawItem>& items, size_t begin, size_t end, const DrawParams& params) {
  m_instances.clear();
  for (size_t k = begin; k < end; ++k) m_instances.push_back({*items[k].model, items[k].color});
  m_device.DrawMesh(*items[begin].mesh, params, m_instances.data(), m_instances.size());
}

// Back to front, one call per run of neighbours that share a draw state: the material colour is
// multiplied into the vertices, as the shader would, so systems of different colours still merge.
void RenderSystem::DrawEffects(const Vec3& eye, const Vec3& viewDir, const Vec3& right, const Vec3& up) {
  const Scene* scene = Scene::Current();
  std::vector<Effect>& effects = m_effects;
  effects.clear();
  for (ParticleSystem* p : RenderRegistry<ParticleSystem>::All())
    if (!p->Particles().empty() && p->GetMaterial() && InScene(p, scene))
      effects.push_back({glm::dot(p->GetTransform().Position() - eye, viewDir), uint32_t(effects.size()), p, nullptr});
  for (TrailRenderer* t : RenderRegistry<TrailRenderer>::All())
    if (t->PointCount() >= 2 && t->GetMaterial() && InScene(t, scene))
      effects.push_back({glm::dot(t->GetTransform().Position() - eye, viewDir), uint32_t(effects.size()), nullptr, t});
  std::sort(effects.begin(), effects.end(), [](const Effect& a, const Effect& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
  });
  m_vertices.clear();
  DrawParams batch;
  for (const Effect& e : effects) {
    const size_t first = m_vertices.size();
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
    if (params.color != Vec4(1))
      for (size_t k = first; k < m_vertices.size(); ++k) m_vertices[k].color = params.color * m_vertices[k].color;
    params.color = Vec4(1);
    if (m_vertices.size() == first) continue;
    if (first > 0 && !SameStateButColor(batch, params)) {
      m_device.DrawVertices(batch, m_vertices.data(), first);
      m_vertices.erase(m_vertices.begin(), m_vertices.begin() + std::ptrdiff_t(first));
    }
    batch = params;
  }
  if (!m_vertices.empty()) m_device.DrawVertices(batch, m_vertices.data(), m_vertices.size());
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

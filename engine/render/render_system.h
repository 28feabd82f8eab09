// Draws the current scene once a frame through a RenderDevice: background, opaque meshes
// grouped by (draw state, mesh) into instanced calls, transparent meshes back to front,
// particles and trails, then the 2D overlay. Materials that differ only in "_Color" share a
// draw state: the colour travels with each instance (or each effect vertex). Small meshes of
// one draw state are merged on the CPU into one call. Needs only a current context (for GlDevice) and
// the drawable size in pixels, which the platform layer passes on every resize.
// Owned by the app, added to the MainLoop as a System; the device must outlive it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/buffer_slack.h"
#include "engine/core/main_loop.h"
#include "engine/render/render_device.h"

namespace eng {

class Material;
class Mesh;
class ParticleSystem;
class TrailRenderer;

struct RenderStats {
  int drawCalls = 0;
  size_t instances = 0;
  int visibleRenderers = 0;  // mesh renderers that passed culling
  int culledRenderers = 0;   // outside the camera's view
  int sceneWidth = 0;        // 3D pass size after the quality scale
  int sceneHeight = 0;
  double cpuMs = 0;  // wall time of the last Render call
};

class RenderSystem : public System {
 public:
  explicit RenderSystem(RenderDevice& device);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  static RenderSystem* Instance() { return s_instance; }

  void SetDrawableSize(int width, int height);
  int DrawableWidth() const { return m_width; }
  int DrawableHeight() const { return m_height; }

  // Draws Scene::Current() (renderers of other scenes are skipped).
  void Render() override;

  int LastFrameDrawCalls() const { return m_stats.drawCalls; }
  double LastRenderMs() const { return m_stats.cpuMs; }
  const RenderStats& LastFrameStats() const { return m_stats; }
  // Bytes the pool of merged meshes keeps between frames (about what recent frames merged).
  size_t MergePoolBytes() const;

  // The drawable as last rendered (call after Render, before the window swaps), rows from the
  // top, RGBA8. False on a device without pixels (null).
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // ReadPixels then WritePng; false (and one warning line) when either fails.
  bool SaveScreenshot(const std::string& path);

  RenderDevice& Device() { return m_device; }

 private:
  struct DrawItem {
    uint32_t state;  // into m_states
    Mesh* mesh;
    const Mat4* model;
    Vec4 color;
    float depth;  // distance along the view direction
    int queue;
    uint32_t order;  // place in its list as collected: ties of a back-to-front sort keep it
  };
  // A particle system or a trail, at its distance along the view direction.
  struct Effect {
    float depth;
    uint32_t order;  // as collected, for ties
    ParticleSystem* particles;
    TrailRenderer* trail;
  };
  uint32_t StateOf(const Material* material);
  void CollectRenderers(const Vec3& eye, const Vec3& viewDir, const Mat4& viewProj);
  void DrawItems(std::vector<DrawItem>& items, bool ordered);
  void DrawRun(const std::vector<DrawItem>& items, size_t begin, size_t end, bool ordered);
  void DrawGroup(const std::vector<DrawItem>& items, size_t begin, size_t end, const DrawParams& params);
  void TrimMergePool();
  void DrawEffects(const Vec3& eye, const Vec3& viewDir, const Vec3& right, const Vec3& up);
  void DrawOverlay();

  RenderDevice& m_device;
  int m_width = 1;
  int m_height = 1;
  RenderStats m_stats;
  // Kept between frames so a frame allocates nothing once warm.
  std::vector<DrawItem> m_opaque;
  std::vector<DrawItem> m_transparent;
  std::vector<InstanceData> m_instances;
  std::vector<DynamicVertex> m_vertices;
  std::vector<Effect> m_effects;
  // This frame's distinct draw states (colour aside) and which one each material has.
  std::vector<DrawParams> m_states;
  std::vector<std::pair<const Material*, uint32_t>> m_stateOf;
  // Item ranges waiting to be merged, and the meshes merged ones are drawn with (reused).
  std::vector<std::pair<size_t, size_t>> m_pending;
  std::vector<std::shared_ptr<Mesh>> m_mergePool;
  std::vector<SlackWatch> m_mergeSlack;  // one per pool mesh: a slot left oversized gives its memory back
  size_t m_mergeUsed = 0;
  static inline RenderSystem* s_instance = nullptr;
};

// Writes RGBA8 rows (top first) as a PNG; false and one warning line on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace eng

// The drawing backend: the only place that knows the graphics API. GlDevice draws with
// OpenGL 3.3 core / GLES 3.0; NullDevice draws nothing and only counts (headless runs, tests,
// benchmarks). RenderSystem drives one device per frame:
//   BeginFrame -> [texture passes] -> BeginScenePass -> draws -> EndScenePass -> overlay draws -> EndFrame.
// Meshes and textures are uploaded lazily by the device on first use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Mesh;
class Texture;

enum class ShaderKind : uint8_t {
  Lit,         // mesh, wrap lighting + rim, colour × texture
  Unlit,       // mesh, colour × texture (decals, flat effects)
  Text,        // mesh, colour with the texture's alpha (3D text from a glyph atlas)
  Particle,    // world-space vertices with colour; a soft round dot when untextured
  Background,  // full-screen: vertical blend of two colours or a picture
  Overlay,     // 2D vertices in pixels over the whole drawable
  Count
};

// Premultiplied: the source's colour already carries its alpha (target textures).
enum class BlendMode : uint8_t { Opaque, Alpha, Additive, Premultiplied };
enum class CullMode : uint8_t { Back, None };

// One instance of an instanced mesh draw: world matrix and colour.
struct InstanceData {
  Mat4 model;
  Vec4 color;
};

// Vertices built on the CPU every frame (particles, trails, overlay).
struct DynamicVertex {
  Vec3 pos;
  Vec2 uv;
  Vec4 color;
};

// Per pass: camera and light.
struct FrameParams {
  Mat4 viewProj{1};
  Vec3 cameraPos{0};
  Vec3 toLight{0, 1, 0};  // unit vector towards the light
  Vec3 lightColor{1};     // colour × intensity
  Vec3 ambient{0.4f};
  float rim = 0.25f;
  float specular = 0;     // strength of a highlight towards the light (Lit)
  Vec2 targetSize{1, 1};  // pixels of the pass (overlay and background aspect)
};

// Per draw: pipeline state and the material's values.
struct DrawParams {
  ShaderKind shader = ShaderKind::Lit;
  BlendMode blend = BlendMode::Opaque;
  CullMode cull = CullMode::Back;
  bool depthTest = true;
  bool depthWrite = true;
  Vec4 color{1};
  Vec4 color0{1};
  Vec4 color1{1};
  float ratioWH = 1;
  float offset = 0;
  float opacity = 1;
  bool softDot = false;        // Particle: fade the quad to a round dot
  Texture* texture = nullptr;  // null = white
  bool scissor = false;
  int scissorRect[4] = {0, 0, 0, 0};  // x, y from the top-left, w, h in pixels of the target
};

// True when two draws may share one call: every state and shader value matches except the
// colour, which the caller moves into the instances or the vertices.
bool SameStateButColor(const DrawParams& a, const DrawParams& b);

struct DeviceStats {
  int drawCalls = 0;
  size_t instances = 0;
  size_t vertices = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice();
  // The device meshes and textures release their GPU copies to (set by RenderSystem).
  static RenderDevice* Active() { return s_active; }
  static void SetActive(RenderDevice* device) { s_active = device; }

  virtual const char* Name() const = 0;

  void BeginFrame(int drawableWidth, int drawableHeight);
  // The 3D pass renders to width × height with that many MSAA samples (0 = none); when that
  // differs from the drawable, into an offscreen target that EndScenePass scales up.
  virtual void BeginScenePass(int width, int height, int samples, const Color& clear) = 0;
  virtual void EndScenePass() = 0;
  // Draws into a target texture (Texture::CreateTarget) until EndTexturePass: cleared to
  // `clear`, depth-tested, smoothed with that many MSAA samples where the device has them. Only
  // between BeginFrame and BeginScenePass. False when the device cannot: draw nothing then.
  virtual bool BeginTexturePass(Texture& target, int samples, const Color& clear);
  virtual void EndTexturePass() {}
  // The overlay pass draws straight into the drawable with no depth.
  virtual void BeginOverlayPass() = 0;
  void EndFrame();

  virtual void SetFrameParams(const FrameParams& params) = 0;
  void DrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count);
  void DrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count);  // triangles
  void DrawFullscreen(const DrawParams& params);

  // Pixels of the drawable as shown, rows from the top, RGBA8; false when the device has none.
  virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;

  virtual void ReleaseMesh(uint32_t handle) = 0;
  virtual void ReleaseTexture(uint32_t handle) = 0;

  const DeviceStats& FrameStats() const { return m_frame; }     // so far this frame
  const DeviceStats& LastFrameStats() const { return m_last; }  // the whole last frame
  int DrawableWidth() const { return m_drawableWidth; }
  int DrawableHeight() const { return m_drawableHeight; }

 protected:
  virtual void DoBeginFrame() {}
  virtual void DoEndFrame() {}
  virtual void DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) = 0;
  virtual void DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) = 0;
  virtual void DoDrawFullscreen(const DrawParams& params) = 0;

  int m_drawableWidth = 1;
  int m_drawableHeight = 1;

 private:
  DeviceStats m_frame;
  DeviceStats m_last;
  static inline RenderDevice* s_active = nullptr;
};

}  // namespace eng

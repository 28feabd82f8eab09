// The OpenGL backend: OpenGL 3.3 core on desktops, OpenGL ES 3.0 / WebGL2 in browsers, with one
// set of shaders written in GLSL ES 3.00 and given the right #version line at start-up. Needs
// a current context when constructed and whenever it is used; the platform layer owns the
// context and the window. Destroy it while the context is still current.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/render/render_device.h"

namespace eng {

class GlDevice : public RenderDevice {
 public:
  GlDevice();
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // False when the context lacked what we need (the reason was logged).
  bool Ok() const;
  const char* Name() const override { return "gl"; }

  void BeginScenePass(int width, int height, int samples, const Color& clear) override;
  void EndScenePass() override;
  bool BeginTexturePass(Texture& target, int samples, const Color& clear) override;
  void EndTexturePass() override;
  void BeginOverlayPass() override;
  void SetFrameParams(const FrameParams& params) override;
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) override;
  void ReleaseMesh(uint32_t handle) override;
  void ReleaseTexture(uint32_t handle) override;

 protected:
  void DoBeginFrame() override;
  void DoEndFrame() override;
  void DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) override;
  void DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) override;
  void DoDrawFullscreen(const DrawParams& params) override;

 private:
  struct State;
  bool UseProgram(const DrawParams& params, bool pixelSpace);
  void UploadMesh(Mesh& mesh);
  std::unique_ptr<State> m;
};

// GLSL ES 3.00 bodies of the shaders, without the #version line.
struct ShaderSource {
  std::string vertex;
  std::string fragment;
};
ShaderSource GetShaderSource(ShaderKind kind);

}  // namespace eng

// A device with no GPU: accepts every call, keeps no pixels, counts what it would draw. Used by
// headless runs, tests and benchmarks. With recording on it also keeps one line per draw of
// the current frame, so tests can check order and grouping.
#pragma once
#include <vector>

#include "engine/render/render_device.h"

namespace eng {

struct NullDrawRecord {
  ShaderKind shader;
  BlendMode blend;
  const Mesh* mesh;  // null for vertex and full-screen draws
  const Texture* texture;
  size_t instances;
  size_t vertices;
  std::vector<Vec3> positions;  // world translation of each instance (vertex draws: each vertex)
  std::vector<Vec4> colors;     // colour of each instance (vertex draws: each vertex)
};

class NullDevice : public RenderDevice {
 public:
  const char* Name() const override { return "null"; }
  void BeginScenePass(int width, int height, int samples, const Color& clear) override;
  void EndScenePass() override {}
  // Accepted and counted; nothing is drawn, so a target keeps no pixels.
  bool BeginTexturePass(Texture&, int, const Color&) override {
    ++m_texturePasses;
    return true;
  }
  void BeginOverlayPass() override {}
  void SetFrameParams(const FrameParams& params) override { m_params = params; }
  bool ReadPixels(int, int, std::vector<uint8_t>&) override { return false; }
  void ReleaseMesh(uint32_t) override {}
  void ReleaseTexture(uint32_t) override {}

  void SetRecording(bool on) { m_recording = on; }
  const std::vector<NullDrawRecord>& Records() const { return m_records; }
  int SceneWidth() const { return m_sceneWidth; }
  int SceneHeight() const { return m_sceneHeight; }
  int SceneSamples() const { return m_sceneSamples; }
  const FrameParams& LastFrameParams() const { return m_params; }
  int TexturePasses() const { return m_texturePasses; }  // since the device was made

 protected:
  void DoBeginFrame() override { m_records.clear(); }
  void DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) override;
  void DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) override;
  void DoDrawFullscreen(const DrawParams& params) override;

 private:
  bool m_recording = false;
  std::vector<NullDrawRecord> m_records;
  FrameParams m_params;
  int m_sceneWidth = 0;
  int m_sceneHeight = 0;
  int m_sceneSamples = 0;
  int m_texturePasses = 0;
};

}  // namespace eng

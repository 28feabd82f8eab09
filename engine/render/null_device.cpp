/*
 * Turns draw calls into records while recording is on, copying positions and colours out of the
 * caller's arrays, and keeps the size of the latest scene pass.
 */
#include "engine/render/null_device.h"

namespace eng {

void NullDevice::BeginScenePass(int width, int height, int samples, const Color&) {
  m_sceneWidth = width;
  m_sceneHeight = height;
  m_sceneSamples = samples;
}

void NullDevice::DoDrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) {
  if (!m_recording) return;
  // Mesh is held by address only, so the record does not keep it alive.
  NullDrawRecord r{params.shader, params.blend, &mesh, params.texture, count, 0, {}, {}};
  r.positions.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Column 3 of the model matrix is its translation; rotation and scale are not recorded.
    r.positions.emplace_back(instances[i].model[3]);
    r.colors.push_back(instances[i].color);
  }
  m_records.push_back(std::move(r));
}

void NullDevice::DoDrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) {
  if (!m_recording) return;
  NullDrawRecord r{params.shader, params.blend, nullptr, params.texture, 0, count, {}, {}};
  for (size_t i = 0; i < count; ++i) {
    r.positions.push_back(vertices[i].pos);
    r.colors.push_back(params.color * vertices[i].color);  // what the shader multiplies
  }
  m_records.push_back(std::move(r));
}

void NullDevice::DoDrawFullscreen(const DrawParams& params) {
  // Three vertices stand for one screen-covering triangle.
  if (m_recording) m_records.push_back({params.shader, params.blend, nullptr, params.texture, 0, 3, {}, {}});
}

}  // namespace eng

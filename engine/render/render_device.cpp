/*
 * Wraps the backend's frame and draw calls with checks and counters. The public methods here are
 * not virtual: each one updates the shared m_frame, then hands over to a Do hook of the concrete
 * device. BeginFrame must come first because it zeroes the counters, and EndFrame publishes them
 * as the last frame's totals.
 */
#include "engine/render/render_device.h"

#include <algorithm>
#include <iterator>

namespace eng {

bool SameStateButColor(const DrawParams& a, const DrawParams& b) {
  if (a.shader != b.shader || a.blend != b.blend || a.cull != b.cull || a.depthTest != b.depthTest ||
      a.depthWrite != b.depthWrite || a.softDot != b.softDot || a.texture != b.texture || a.scissor != b.scissor)
    return false;
  if (a.color0 != b.color0 || a.color1 != b.color1 || a.ratioWH != b.ratioWH || a.offset != b.offset ||
      a.opacity != b.opacity)
    return false;
  // Both scissor flags are equal by now, so testing one is enough; with clipping off, differing
  // rectangles don't split a batch.
  return !a.scissor || std::equal(std::begin(a.scissorRect), std::end(a.scissorRect), std::begin(b.scissorRect));
}

RenderDevice::~RenderDevice() {
  // Only the active device clears the pointer, so destroying an old device leaves its replacement
  // active.
  if (s_active == this) s_active = nullptr;
}

void RenderDevice::BeginFrame(int drawableWidth, int drawableHeight) {
  m_drawableWidth = drawableWidth > 0 ? drawableWidth : 1;
  m_drawableHeight = drawableHeight > 0 ? drawableHeight : 1;
  m_frame = {};
  DoBeginFrame();
}

bool RenderDevice::BeginTexturePass(Texture&, int, const Color&) { return false; }

void RenderDevice::EndFrame() {
  DoEndFrame();
  // Copied after the hook, so draws made inside it count too.
  m_last = m_frame;
}

void RenderDevice::DrawMesh(Mesh& mesh, const DrawParams& params, const InstanceData* instances, size_t count) {
  if (count == 0) return;
  ++m_frame.drawCalls;
  m_frame.instances += count;
  DoDrawMesh(mesh, params, instances, count);
}

void RenderDevice::DrawVertices(const DrawParams& params, const DynamicVertex* vertices, size_t count) {
  // Fewer than three vertices make no triangle, so neither the counters nor the backend see the
  // call.
  if (count < 3) return;
  ++m_frame.drawCalls;
  m_frame.vertices += count;
  DoDrawVertices(params, vertices, count);
}

void RenderDevice::DrawFullscreen(const DrawParams& params) {
  ++m_frame.drawCalls;
  m_frame.vertices += 3;
  DoDrawFullscreen(params);
}

}  // namespace eng

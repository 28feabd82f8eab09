// The 2D layer drawn over the 3D scene: the UI submits textured triangles in pixel coordinates
// ((0, 0) the top-left corner of the drawable, y down) during the frame; RenderSystem draws them
// last, one call per batch of one texture and clip, then empties the queue. A submission joins
// the latest batch of its texture and clip when nothing submitted after that batch overlaps it,
// so the picture is the one that drawing in submission order gives. One queue per process; everything runs on the main
// thread.
//
//   Overlay::Submit(atlas, verts, 6);            // two triangles of a glyph quad
//   Overlay::SubmitQuad(nullptr, {10, 10}, {110, 40}, {0, 0}, {1, 1}, Color(0, 0, 0, 0.5f));
//
// 3D text uses no overlay: build a MeshData in world units with uvs into the glyph atlas and
// draw it with a MeshRenderer and a Material of ShaderKind::Text (colour "_Color" × atlas alpha).
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace eng {

struct OverlayVertex {
  Vec2 pos;     // pixels, top-left origin
  Vec2 uv;      // (0, 0) top-left of the texture
  Color color;  // multiplies the texel (straight alpha)
};

// Pixels kept after a clip: x, y from the top-left corner, width, height.
struct OverlayRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const OverlayRect&) const = default;
};

struct OverlayBatch {
  TexturePtr texture;  // never null at draw time (null submissions use Texture::White())
  bool clipped = false;
  OverlayRect clip;
  size_t first = 0;  // into Vertices()
  size_t count = 0;
};

class Overlay {
 public:
  // Triangles (count a multiple of 3). texture null = plain colour. Alpha-blended.
  static void Submit(const TexturePtr& texture, const OverlayVertex* vertices, size_t count);
  static void SubmitQuad(const TexturePtr& texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color);
  // Later submissions are cut to this rectangle (scroll views, masks) until ClearClip.
  static void SetClip(const OverlayRect& rect);
  static void ClearClip();

  // Drawable size in pixels of the current frame (set by RenderSystem, or by the app headless).
  static Vec2 DrawableSize();
  static void SetDrawableSize(Vec2 pixels);

  // Renderer side.
  static const std::vector<OverlayVertex>& Vertices();
  static const std::vector<OverlayBatch>& Batches();
  static void Clear();  // after drawing; keeps the drawable size
  // Bytes the queue keeps for its reused arrays: about what recent frames submitted, never the
  // sum of the most each part of it ever held (engine/core/buffer_slack.h).
  static size_t ReservedBytes();
};

}  // namespace eng

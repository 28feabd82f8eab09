// The triangles of one UI frame, in screen pixels and drawing order, grouped into batches that
// share a texture. Widgets fill it through UIDrawContext; UISystem hands it to the render
// overlay. Kept separate from the overlay so layout and geometry are testable without a GPU.
#pragma once
#include <vector>

#include "engine/render/overlay.h"
#include "engine/ui/ui_rect.h"

namespace eng {

class UIDrawList {
 public:
  struct Batch {
    TexturePtr texture;
    std::vector<OverlayVertex> vertices;  // triangles
    std::vector<size_t> ends;             // where each quad or fan ends in vertices
  };

  // Corners in order around the quad (any winding).
  void AddQuad(const TexturePtr& texture, const Vec2 pos[4], const Vec2 uv[4], Color color);
  // A triangle fan around corners[0].
  void AddFan(const TexturePtr& texture, const Vec2* pos, const Vec2* uv, size_t count, Color color);
  void Clear() { m_batches.clear(); }
  const std::vector<Batch>& Batches() const { return m_batches; }
  size_t VertexCount() const;
  // Sends every quad and fan to the overlay queue, in order (the overlay regroups them by texture
  // where they do not overlap).
  void Submit() const;

 private:
  std::vector<OverlayVertex>& Target(const TexturePtr& texture);
  std::vector<Batch> m_batches;
};

class GlyphAtlas;
class TextShaper;

// What a widget needs to draw itself: the map from its own space to the screen, the opacity and
// tint it inherits, and the shared text services.
struct UIDrawContext {
  Affine2 toScreen{1.0f};
  float pixelsPerUnit = 1;      // the canvas scale: text is rasterised at this many pixels per unit
  Color tint = Color::White();  // button state colour × group alpha (alpha)
  TextShaper* shaper = nullptr;
  GlyphAtlas* atlas = nullptr;
  UIDrawList* out = nullptr;

  Vec2 ToScreen(Vec2 local) const { return Apply(toScreen, local); }
  Color Tinted(Color c) const { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }
};

}  // namespace eng

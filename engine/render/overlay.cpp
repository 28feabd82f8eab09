#include "engine/render/overlay.h"

#include "engine/core/log.h"

namespace eng {
namespace {

struct OverlayQueue {
  std::vector<OverlayVertex> vertices;
  std::vector<OverlayBatch> batches;
  bool clipped = false;
  OverlayRect clip;
  Vec2 drawable{1080, 1920};
};

OverlayQueue& Queue() {
  static OverlayQueue q;
  return q;
}

}  // namespace

void Overlay::Submit(const TexturePtr& texture, const OverlayVertex* vertices, size_t count) {
  ENG_ASSERT(count % 3 == 0, "Overlay::Submit takes whole triangles: pass a multiple of 3 vertices");
  if (count == 0) return;
  OverlayQueue& q = Queue();
  const TexturePtr& tex = texture ? texture : Texture::White();
  const bool merge = !q.batches.empty() && q.batches.back().texture == tex && q.batches.back().clipped == q.clipped &&
                     (!q.clipped || q.batches.back().clip == q.clip);
  if (!merge) q.batches.push_back({tex, q.clipped, q.clip, q.vertices.size(), 0});
  q.vertices.insert(q.vertices.end(), vertices, vertices + count);
  q.batches.back().count += count;
}

void Overlay::SubmitQuad(const TexturePtr& texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color) {
  const OverlayVertex v[6] = {
      {{min.x, min.y}, {uvMin.x, uvMin.y}, color}, {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
      {{max.x, max.y}, {uvMax.x, uvMax.y}, color}, {{min.x, min.y}, {uvMin.x, uvMin.y}, color},
      {{max.x, max.y}, {uvMax.x, uvMax.y}, color}, {{min.x, max.y}, {uvMin.x, uvMax.y}, color},
  };
  Submit(texture, v, 6);
}

void Overlay::SetClip(const OverlayRect& rect) {
  Queue().clipped = true;
  Queue().clip = rect;
}

void Overlay::ClearClip() { Queue().clipped = false; }

Vec2 Overlay::DrawableSize() { return Queue().drawable; }
void Overlay::SetDrawableSize(Vec2 pixels) { Queue().drawable = pixels; }

const std::vector<OverlayVertex>& Overlay::Vertices() { return Queue().vertices; }
const std::vector<OverlayBatch>& Overlay::Batches() { return Queue().batches; }

void Overlay::Clear() {
  OverlayQueue& q = Queue();
  q.vertices.clear();
  q.batches.clear();
  q.clipped = false;
}

}  // namespace eng

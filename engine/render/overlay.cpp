#include "engine/render/overlay.h"

#include <algorithm>

#include "engine/core/buffer_slack.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Pixels a submission may touch, grown by two pixels so that shapes that only meet at an edge
// (which multisampling can blend into one pixel) count as overlapping, and so does the whole
// pixel a scissor rectangle rounds out to.
struct Bounds {
  float x0, y0, x1, y1;
  bool Overlaps(const Bounds& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  void Add(const Bounds& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

// Submissions that end up in one draw call, in their order.
struct Group {
  TexturePtr texture;
  bool clipped = false;
  OverlayRect clip;
  std::vector<OverlayVertex> vertices;
  std::vector<Bounds> parts;  // one per submission
  Bounds bounds{};            // all of parts
  SlackWatch slack;           // a slot that held a big screen's texts gives that memory back later
};

struct OverlayQueue {
  std::vector<Group> groups;  // groups[0, used) are this frame's; the rest keep their memory
  size_t used = 0;
  bool flat = true;  // vertices and batches below match the groups
  std::vector<OverlayVertex> vertices;
  std::vector<OverlayBatch> batches;
  SlackWatch flatSlack;
  bool clipped = false;
  OverlayRect clip;
  Vec2 drawable{1080, 1920};
};

OverlayQueue& Queue() {
  static OverlayQueue q;
  return q;
}

// How far back a submission looks for a group of its texture: enough for a screen of panels,
// icons and texts, and it keeps the cost of a submission bounded.
constexpr size_t kLookBack = 48;

Bounds BoundsOf(const OverlayVertex* v, size_t count, bool clipped, const OverlayRect& clip) {
  Bounds b{v[0].pos.x, v[0].pos.y, v[0].pos.x, v[0].pos.y};
  for (size_t i = 1; i < count; ++i) b.Add({v[i].pos.x, v[i].pos.y, v[i].pos.x, v[i].pos.y});
  if (clipped) {
    // Nothing is drawn outside the clip; an empty intersection stays a valid (empty) box.
    b.x0 = std::max(b.x0, clip.x);
    b.y0 = std::max(b.y0, clip.y);
    b.x1 = std::max(b.x0, std::min(b.x1, clip.x + clip.w));
    b.y1 = std::max(b.y0, std::min(b.y1, clip.y + clip.h));
  }
  return {b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2};
}

bool Touches(const Group& g, const Bounds& b) {
  if (!g.bounds.Overlaps(b)) return false;
  for (const Bounds& p : g.parts)
    if (p.Overlaps(b)) return true;
  return false;
}

void Flatten(OverlayQueue& q) {
  if (q.flat) return;
  q.vertices.clear();
  q.batches.clear();
  for (size_t i = 0; i < q.used; ++i) {
    const Group& g = q.groups[i];
    q.batches.push_back({g.texture, g.clipped, g.clip, q.vertices.size(), g.vertices.size()});
    q.vertices.insert(q.vertices.end(), g.vertices.begin(), g.vertices.end());
  }
  q.flat = true;
}

}  // namespace

// A submission joins the latest group of its texture and clip when nothing drawn since then
// overlaps it: drawing it earlier then changes no pixel, since blending order matters only
// where shapes overlap.
void Overlay::Submit(const TexturePtr& texture, const OverlayVertex* vertices, size_t count) {
  ENG_ASSERT(count % 3 == 0, "Overlay::Submit takes whole triangles: pass a multiple of 3 vertices");
  if (count == 0) return;
  OverlayQueue& q = Queue();
  const TexturePtr& tex = texture ? texture : Texture::White();
  const Bounds bounds = BoundsOf(vertices, count, q.clipped, q.clip);
  Group* target = nullptr;
  for (size_t i = q.used, seen = 0; i > 0 && seen < kLookBack; --i, ++seen) {
    Group& g = q.groups[i - 1];
    if (g.texture == tex && g.clipped == q.clipped && (!q.clipped || g.clip == q.clip)) {
      target = &g;
      break;
    }
    if (Touches(g, bounds)) break;
  }
  if (!target) {
    if (q.used == q.groups.size()) q.groups.emplace_back();
    target = &q.groups[q.used++];
    target->texture = tex;
    target->clipped = q.clipped;
    target->clip = q.clip;
    target->vertices.clear();
    target->parts.clear();
    target->bounds = bounds;
  }
  target->vertices.insert(target->vertices.end(), vertices, vertices + count);
  target->parts.push_back(bounds);
  target->bounds.Add(bounds);
  q.flat = false;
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

size_t Overlay::ReservedBytes() {
  const OverlayQueue& q = Queue();
  size_t bytes = eng::KeptBytes(q.vertices) + eng::KeptBytes(q.batches) + eng::KeptBytes(q.groups);
  for (const Group& g : q.groups) bytes += eng::KeptBytes(g.vertices) + eng::KeptBytes(g.parts);
  return bytes;
}

Vec2 Overlay::DrawableSize() { return Queue().drawable; }
void Overlay::SetDrawableSize(Vec2 pixels) { Queue().drawable = pixels; }

const std::vector<OverlayVertex>& Overlay::Vertices() {
  Flatten(Queue());
  return Queue().vertices;
}

const std::vector<OverlayBatch>& Overlay::Batches() {
  Flatten(Queue());
  return Queue().batches;
}

void Overlay::Clear() {
  OverlayQueue& q = Queue();
  for (size_t i = 0; i < q.groups.size(); ++i) {
    Group& g = q.groups[i];
    g.texture.reset();
    const bool used = i < q.used;
    if (g.slack.Oversized(used ? UsedBytes(g.vertices) + UsedBytes(g.parts) : 0,
                          KeptBytes(g.vertices) + KeptBytes(g.parts))) {
      ReleaseMemory(g.vertices);
      ReleaseMemory(g.parts);
    }
  }
  if (q.flatSlack.Oversized(UsedBytes(q.vertices) + UsedBytes(q.batches),
                            KeptBytes(q.vertices) + KeptBytes(q.batches))) {
    ReleaseMemory(q.vertices);
    ReleaseMemory(q.batches);
  }
  q.used = 0;
  q.vertices.clear();
  q.batches.clear();
  q.flat = true;
  q.clipped = false;
}

}  // namespace eng

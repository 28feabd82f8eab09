/*
 * Collects coloured, textured triangles in drawing order and later hands them to the overlay one
 * shape at a time. Consecutive shapes with the same texture share a batch; each shape records
 * where its vertices end, and Submit turns those ends back into ranges.
 */
#include "engine/ui/ui_draw_list.h"

namespace eng {

std::vector<OverlayVertex>& UIDrawList::Target(const TexturePtr& texture) {
  const TexturePtr& t = texture ? texture : Texture::White();
  // Only the last batch can be joined: adding to an earlier one with the same texture would put
  // this shape before those drawn since.
  if (m_batches.empty() || m_batches.back().texture != t) m_batches.push_back({t, {}, {}});
  return m_batches.back().vertices;
}

void UIDrawList::AddQuad(const TexturePtr& texture, const Vec2 pos[4], const Vec2 uv[4], Color color) {
  auto& v = Target(texture);
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) v.push_back({pos[i], uv[i], color});
  m_batches.back().ends.push_back(v.size());
}

void UIDrawList::AddFan(const TexturePtr& texture, const Vec2* pos, const Vec2* uv, size_t count, Color color) {
  if (count < 3) return;
  auto& v = Target(texture);
  // A fan of n corners gives n - 2 triangles, so 5 corners append 9 vertices.
  for (size_t i = 1; i + 1 < count; ++i) {
    v.push_back({pos[0], uv[0], color});
    v.push_back({pos[i], uv[i], color});
    v.push_back({pos[i + 1], uv[i + 1], color});
  }
  m_batches.back().ends.push_back(v.size());
}

size_t UIDrawList::VertexCount() const {
  size_t n = 0;
  for (const auto& b : m_batches) n += b.vertices.size();
  return n;
}

void UIDrawList::Submit() const {
  for (const auto& b : m_batches) {
    size_t begin = 0;
    for (size_t end : b.ends) {
      Overlay::Submit(b.texture, b.vertices.data() + begin, end - begin);
      begin = end;
    }
  }
}

}  // namespace eng

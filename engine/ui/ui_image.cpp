/*
 * Turns a rectangle into tinted quads or a triangle fan in the draw context's list. Draw narrows a
 * clip rectangle for horizontal and vertical fills and passes it to DrawQuads, which trims
 * positions and texture coordinates together, so a partial fill reveals the picture instead of
 * squeezing it. A partial radial fill goes to DrawRadial. Both build their shapes in the widget's
 * own space, with y up, and map the corners to the screen last.
 */
#include "engine/ui/ui_image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_sprites.h"

namespace eng {

void UIImage::SetFillMethod(UIFillMethod method) {
  const UIFillOrigin origin = method == UIFillMethod::Vertical    ? UIFillOrigin::Bottom
                              : method == UIFillMethod::Radial360 ? UIFillOrigin::Top
                                                                  : UIFillOrigin::Left;
  // Also puts the direction back to clockwise, whatever was set before.
  SetFillMethod(method, origin, true);
}

void UIImage::SetFillMethod(UIFillMethod method, UIFillOrigin origin, bool clockwise) {
  m_fillMethod = method;
  m_fillOrigin = origin;
  m_clockwise = clockwise;
}

void UIImage::Draw(const UIRect& rect, const UIDrawContext& ctx) {
  const Color color = ctx.Tinted(m_color);
  if (color.a <= 0) return;
  // Without a fill method the stored amount is ignored, so the image is drawn whole even when that
  // amount is 0.
  const float amount = m_fillMethod == UIFillMethod::None ? 1.0f : Clamp01(m_fillAmount);
  if (amount <= 0) return;
  UIRect clip = rect;
  const Vec2 size = rect.Size();
  switch (m_fillMethod) {
    case UIFillMethod::Horizontal:
      // The start edge stays put and the opposite one moves. For x from 10 to 110 at 0.25, Right
      // keeps 85 to 110; every other origin counts as Left and keeps 10 to 35.
      if (m_fillOrigin == UIFillOrigin::Right)
        clip.min.x = rect.max.x - size.x * amount;
      else
        clip.max.x = rect.min.x + size.x * amount;
      break;
    case UIFillMethod::Vertical:
      if (m_fillOrigin == UIFillOrigin::Top)
        clip.min.y = rect.max.y - size.y * amount;
      else
        clip.max.y = rect.min.y + size.y * amount;
      break;
    case UIFillMethod::Radial360:
      // A full circle covers the whole rectangle, so an amount of 1 goes on to the quads below,
      // rounded corners included.
      if (amount < 1) return DrawRadial(rect, amount, ctx, color);
      break;
    case UIFillMethod::None:
      break;
  }
  DrawQuads(rect, clip, ctx, color);
}

// The rectangle as one quad, or as nine slices for rounded corners, each cut to clip.
void UIImage::DrawQuads(const UIRect& rect, const UIRect& clip, const UIDrawContext& ctx, Color color) {
  const bool rounded = m_cornerRadius > 0 && !m_texture;
  const TexturePtr& tex = rounded ? UISprites::RoundedRect() : m_texture;
  float xs[4], ys[4], us[4], vs[4];
  int cells = 1;
  if (rounded) {
    // Capped at half of each side so that opposite corners cannot overlap: a radius of 20 on a 100
    // by 30 rectangle becomes 15, and the middle row, left with no height, is skipped in the loop.
    const float r = std::min({m_cornerRadius, rect.Size().x * 0.5f, rect.Size().y * 0.5f});
    const float x[4] = {rect.min.x, rect.min.x + r, rect.max.x - r, rect.max.x};
    const float y[4] = {rect.min.y, rect.min.y + r, rect.max.y - r, rect.max.y};
    // The corner sheet's halves are the corners; its middle texel row and column stretch.
    const float u[4] = {0, 0.5f, 0.5f, 1}, v[4] = {1, 0.5f, 0.5f, 0};
    std::copy(x, x + 4, xs);
    std::copy(y, y + 4, ys);
    std::copy(u, u + 4, us);
    std::copy(v, v + 4, vs);
    cells = 3;
  } else {
    xs[0] = rect.min.x, xs[1] = rect.max.x, ys[0] = rect.min.y, ys[1] = rect.max.y;
    us[0] = m_uv.x, us[1] = m_uv.z, vs[0] = m_uv.w, vs[1] = m_uv.y;  // y up, v down
  }
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const float x0 = std::max(xs[i], clip.min.x), x1 = std::min(xs[i + 1], clip.max.x);
      const float y0 = std::max(ys[j], clip.min.y), y1 = std::min(ys[j + 1], clip.max.y);
      if (x1 <= x0 || y1 <= y0) continue;
      // Moves the texture coordinate by the same share of the cell as the cut: in a cell from 0 to
      // 100 with u from 0 to 1, a cut at 25 gives u = 0.25.
      auto lerpU = [&](float x) {
        return xs[i + 1] > xs[i] ? Lerp(us[i], us[i + 1], (x - xs[i]) / (xs[i + 1] - xs[i])) : us[i];
      };
      auto lerpV = [&](float y) {
        return ys[j + 1] > ys[j] ? Lerp(vs[j], vs[j + 1], (y - ys[j]) / (ys[j + 1] - ys[j])) : vs[j];
      };
      const Vec2 pos[4] = {ctx.ToScreen({x0, y0}), ctx.ToScreen({x1, y0}), ctx.ToScreen({x1, y1}),
                           ctx.ToScreen({x0, y1})};
      const Vec2 uv[4] = {
          {lerpU(x0), lerpV(y0)}, {lerpU(x1), lerpV(y0)}, {lerpU(x1), lerpV(y1)}, {lerpU(x0), lerpV(y1)}};
      ctx.out->AddQuad(tex, pos, uv, color);
    }
  }
}

// A pie of the rectangle: the fill angle sweeps from the origin edge's middle; angles are taken
// on the rectangle squashed to a square, so 0.25 is always one quadrant and 0.125 a corner.
void UIImage::DrawRadial(const UIRect& rect, float amount, const UIDrawContext& ctx, Color color) {
  Vec2 start(0, 1);
  if (m_fillOrigin == UIFillOrigin::Right) start = {1, 0};
  if (m_fillOrigin == UIFillOrigin::Bottom) start = {0, -1};
  if (m_fillOrigin == UIFillOrigin::Left) start = {-1, 0};
  const float sweep = amount * 2.0f * glm::pi<float>();
  const float sign = m_clockwise ? -1.0f : 1.0f;  // y is up: clockwise turns negative
  // Rotates the start direction by phi, then divides by the larger component to push the point out
  // to the edge of the square from -1 to 1. From Top, clockwise by 45 degrees gives about (0.71,
  // 0.71), which becomes the corner (1, 1).
  auto onSquare = [&](float phi) {
    const float c = std::cos(sign * phi), s = std::sin(sign * phi);
    const Vec2 d(start.x * c - start.y * s, start.x * s + start.y * c);
    return d / std::max(std::abs(d.x), std::abs(d.y));
  };
  // At most seven points: the centre, the start, four corners and the end.
  Vec2 pts[7];
  size_t n = 0;
  pts[n++] = Vec2(0);
  pts[n++] = start;
  // Corners the sweep has passed must be fan points, or the outline would cut straight across
  // them. An amount of 0.5 sweeps 180 degrees and adds those at 45 and 135, not 225.
  for (int k = 0; k < 4; ++k) {
    const float corner = glm::radians(45.0f + 90.0f * k);
    if (corner < sweep) pts[n++] = onSquare(corner);
  }
  pts[n++] = onSquare(sweep);
  Vec2 pos[7], uv[7];
  const Vec2 c = rect.Center(), half = rect.Size() * 0.5f;
  const TexturePtr& tex = m_texture;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 local = c + pts[i] * half;
    const Vec2 t = (pts[i] + Vec2(1)) * 0.5f;  // 0..1 across the rectangle, y up
    pos[i] = ctx.ToScreen(local);
    uv[i] = {Lerp(m_uv.x, m_uv.z, t.x), Lerp(m_uv.w, m_uv.y, t.y)};
  }
  ctx.out->AddFan(tex, pos, uv, n, color);
}

}  // namespace eng

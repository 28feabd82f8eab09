#include "ui/skin_icon.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_image.h"

namespace qp {
namespace {

using eng::Color;
using eng::Mat4;
using eng::Vec3;

// Every supersampled pixel is 2 × 2 subsamples, averaged down for smooth edges.
constexpr int kSuper = 2;

// What the nearest surface left in each subsample; shaded once, after every triangle is in.
struct Target {
  int size = 0;
  std::vector<float> depth;   // larger is nearer: the view looks down -z
  std::vector<float> attrs;   // per subsample: normal x, y, z, colour r, g, b
  std::vector<uint8_t> covered;
};

// A corner of a triangle in subsample units, with what it carries.
struct Corner {
  float x, y, z;
  float a[6];  // normal, colour
};

Color Shade(const float* a) {
  // The game's look: wrap lighting from the upper left front, ambient, a soft highlight and a
  // faint rim.
  static const Vec3 light = glm::normalize(Vec3(-0.45f, 0.6f, 0.65f));
  static const Vec3 half = glm::normalize(light + Vec3(0, 0, 1));
  Vec3 n(a[0], a[1], a[2]);
  const float len = glm::length(n);
  n = len > 0 ? n / len : Vec3(0, 0, 1);
  const float wrap = std::max(0.0f, (glm::dot(n, light) + 0.35f) / 1.35f);
  const float edge = 1.0f - std::max(0.0f, n.z);
  const float rim = edge * edge * edge * 0.18f;
  const float h = std::max(0.0f, glm::dot(n, half));
  const float h2 = h * h, h8 = h2 * h2 * h2 * h2, h32 = h8 * h8 * h8 * h8;
  const float spec = h32 * h8 * 0.35f;  // h^40
  const float k = 0.38f + 0.62f * wrap;
  auto ch = [&](float c) { return std::clamp(c * k + rim + spec, 0.0f, 1.0f); };
  return {ch(a[3]), ch(a[4]), ch(a[5]), 1};
}

// Edge functions stepped along each row; only the depth test runs per subsample, the
// attributes are interpolated for the ones that pass.
void DrawTriangle(Target& t, const Corner& p0, const Corner& p1, const Corner& p2) {
  const float area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
  if (std::abs(area) < 1e-9f) return;
  const float inv = 1.0f / area;
  const int x0 = std::max(0, int(std::floor(std::min({p0.x, p1.x, p2.x}))));
  const int x1 = std::min(t.size - 1, int(std::ceil(std::max({p0.x, p1.x, p2.x}))));
  const int y0 = std::max(0, int(std::floor(std::min({p0.y, p1.y, p2.y}))));
  const int y1 = std::min(t.size - 1, int(std::ceil(std::max({p0.y, p1.y, p2.y}))));
  if (x0 > x1 || y0 > y1) return;
  // w0 = ((p1.x - px)(p2.y - py) - (p2.x - px)(p1.y - py)) / area, and alike for w1: both are
  // linear in px, so a row steps them by a constant.
  const float w0dx = (p1.y - p2.y) * inv;
  const float w1dx = (p2.y - p0.y) * inv;
  for (int y = y0; y <= y1; ++y) {
    const float py = float(y) + 0.5f, px = float(x0) + 0.5f;
    float w0 = ((p1.x - px) * (p2.y - py) - (p2.x - px) * (p1.y - py)) * inv;
    float w1 = ((p2.x - px) * (p0.y - py) - (p0.x - px) * (p2.y - py)) * inv;
    for (int x = x0; x <= x1; ++x, w0 += w0dx, w1 += w1dx) {
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float z = w0 * p0.z + w1 * p1.z + w2 * p2.z;
      const size_t i = size_t(y) * size_t(t.size) + size_t(x);
      if (z <= t.depth[i]) continue;
      t.depth[i] = z;
      t.covered[i] = 1;
      float* a = &t.attrs[i * 6];
      for (int k = 0; k < 6; ++k) a[k] = w0 * p0.a[k] + w1 * p1.a[k] + w2 * p2.a[k];
    }
  }
}

Color RendererColor(eng::MeshRenderer& r) {
  if (r.HasColorOverride()) return r.ColorOverride();
  return r.SharedMaterial() ? r.SharedMaterial()->GetColor() : Color::White();
}

template <class F>
void ForEachRenderer(const eng::Object* model, F&& f) {
  std::vector<eng::MeshRenderer*> renderers;
  model->GetComponentsInChildren(renderers, false);
  for (eng::MeshRenderer* r : renderers)
    if (r->GetMesh()) f(*r);
}

// The renderer's object relative to the model root.
Mat4 RelativeTo(const eng::Object* model, const eng::Object* obj) {
  return glm::inverse(model->GetTransform().WorldMatrix()) * obj->GetTransform().WorldMatrix();
}

}  // namespace

float SkinIconRenderer::Extent(const eng::Object* model) {
  float extent = 0;
  ForEachRenderer(model, [&](eng::MeshRenderer& r) {
    const Mat4 m = RelativeTo(model, r.GetObject());
    for (const Vec3& v : r.GetMesh()->Data().positions) {
      const Vec3 p = Vec3(m * eng::Vec4(v, 1));
      extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    }
  });
  return extent > 0 ? extent : 1;
}

void SkinIconRenderer::Draw(const eng::Object* model, const Mat4& pose, float extent, int size, std::vector<uint8_t>& rgba) {
  Target t;
  t.size = size * kSuper;
  const size_t n = size_t(t.size) * size_t(t.size);
  t.depth.assign(n, -1e30f);
  t.attrs.assign(n * 6, 0.0f);
  t.covered.assign(n, 0);
  const float half = float(t.size) * 0.5f;
  const float toPixels = half / extent;
  std::vector<Corner> corners;
  ForEachRenderer(model, [&](eng::MeshRenderer& r) {
    const Mat4 m = pose * RelativeTo(model, r.GetObject());
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    const eng::MeshData& data = r.GetMesh()->Data();
    const Color tint = RendererColor(r);
    // Every vertex once, then the triangles by index.
    corners.resize(data.positions.size());
    for (size_t v = 0; v < data.positions.size(); ++v) {
      const Vec3 w = Vec3(m * eng::Vec4(data.positions[v], 1));
      const Vec3 nn = v < data.normals.size() ? nm * data.normals[v] : Vec3(0, 0, 1);
      const Color vc = v < data.colors.size() ? data.colors[v] : Color::White();
      corners[v] = {half + w.x * toPixels, half - w.y * toPixels, w.z, {nn.x, nn.y, nn.z, vc.r * tint.r, vc.g * tint.g, vc.b * tint.b}};
    }
    for (size_t k = 0; k + 2 < data.indices.size(); k += 3)
      DrawTriangle(t, corners[data.indices[k]], corners[data.indices[k + 1]], corners[data.indices[k + 2]]);
  });
  rgba.assign(size_t(size) * size_t(size) * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The covered subsamples' surface, averaged, is shaded once; their share is the alpha.
      float sum[6] = {0, 0, 0, 0, 0, 0};
      int hits = 0;
      for (int sy = 0; sy < kSuper; ++sy)
        for (int sx = 0; sx < kSuper; ++sx) {
          const size_t i = size_t(y * kSuper + sy) * size_t(t.size) + size_t(x * kSuper + sx);
          if (!t.covered[i]) continue;
          for (int k = 0; k < 6; ++k) sum[k] += t.attrs[i * 6 + size_t(k)];
          ++hits;
        }
      if (hits == 0) continue;
      for (float& v : sum) v /= float(hits);
      const Color c = Shade(sum);
      uint8_t* px = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
      px[0] = uint8_t(std::lround(c.r * 255));
      px[1] = uint8_t(std::lround(c.g * 255));
      px[2] = uint8_t(std::lround(c.b * 255));
      px[3] = uint8_t(std::lround(float(hits) / float(kSuper * kSuper) * 255));
    }
  }
}

void SkinIcon::Refresh() {
  m_lastRotation = eng::Quat(0, 0, 0, 0);
  if (eng::Object* model = m_model.Get()) {
    std::vector<eng::MeshRenderer*> renderers;
    model->GetComponentsInChildren(renderers, true);
    for (eng::MeshRenderer* r : renderers) r->SetVisible(false);
    // A little room for accessories that stick out as the model turns.
    m_extent = SkinIconRenderer::Extent(model) * 1.08f;
  }
  LateUpdate();
}

bool SkinIcon::LookChanged() {
  eng::Object* model = m_model.Get();
  Color color = Color::Clear();
  ForEachRenderer(model, [&](eng::MeshRenderer& r) {
    const Color c = RendererColor(r);
    color = {color.r + c.r, color.g + c.g * 2, color.b + c.b * 3, 1};
  });
  const eng::Quat rotation = model->GetTransform().LocalRotation();
  if (rotation == m_lastRotation && color == m_lastColor) return false;
  m_lastRotation = rotation;
  m_lastColor = color;
  return true;
}

void SkinIcon::MirrorPlacement() {
  eng::Transform& image = m_image->GetObject()->GetTransform();
  const eng::Transform& model = m_model->GetTransform();
  const float base = m_baseScale != 0 ? m_baseScale : 1;
  image.SetLocalScale(Vec3(model.LocalScale().x / base, model.LocalScale().y / base, 1));
  if (!m_followPosition) return;
  if (!m_restKnown) {
    m_restPosition = image.LocalPosition();
    m_restKnown = true;
  }
  const Vec3 offset = model.LocalPosition();
  image.SetLocalPosition(m_restPosition + Vec3(offset.x, offset.y, 0));
}

void SkinIcon::LateUpdate() {
  eng::Object* model = m_model.Get();
  eng::UIImage* image = m_image.Get();
  if (!image) return;
  // No model, no picture (rather than the last one).
  image->SetColor(model && m_texture ? eng::Color::White() : eng::Color::Clear());
  if (!model) return;
  MirrorPlacement();
  if (!LookChanged()) return;
  SkinIconRenderer::Draw(model, glm::mat4_cast(model->GetTransform().LocalRotation()), m_extent, m_size, m_pixels);
  if (!m_texture) {
    m_texture = eng::Texture::Create(m_size, m_size, m_pixels.data());
    image->SetTexture(m_texture);
    image->SetColor(eng::Color::White());
  } else {
    m_texture->UpdateAll(m_pixels.data());
  }
}

}  // namespace qp

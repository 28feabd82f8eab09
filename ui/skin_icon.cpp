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

struct Target {
  int size;
  std::vector<float> depth;
  std::vector<Color> color;
};

Color Shade(const Color& base, const Vec3& normal) {
  // The game's look: wrap lighting from the upper left front, ambient, and a faint rim.
  const Vec3 light = glm::normalize(Vec3(-0.45f, 0.6f, 0.65f));
  const Vec3 n = glm::length(normal) > 0 ? glm::normalize(normal) : Vec3(0, 0, 1);
  const float wrap = std::max(0.0f, (glm::dot(n, light) + 0.35f) / 1.35f);
  const float rim = std::pow(1.0f - std::max(0.0f, n.z), 3.0f) * 0.18f;
  const Vec3 h = glm::normalize(light + Vec3(0, 0, 1));
  const float spec = std::pow(std::max(0.0f, glm::dot(n, h)), 40.0f) * 0.35f;
  const float k = 0.38f + 0.62f * wrap;
  auto ch = [&](float c) { return std::clamp(c * k + rim + spec, 0.0f, 1.0f); };
  return {ch(base.r), ch(base.g), ch(base.b), 1};
}

void DrawTriangle(Target& t, const Vec3 p[3], const Vec3 n[3], const Color c[3]) {
  const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (std::abs(area) < 1e-9f) return;
  const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int x1 = std::min(t.size - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int y1 = std::min(t.size - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const float w0 = ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
      const float w1 = ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
      const float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      const float z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
      const size_t i = size_t(y) * size_t(t.size) + size_t(x);
      if (z <= t.depth[i]) continue;  // nearer means larger z: the view looks down -z
      t.depth[i] = z;
      const Vec3 normal = n[0] * w0 + n[1] * w1 + n[2] * w2;
      const Color base{c[0].r * w0 + c[1].r * w1 + c[2].r * w2, c[0].g * w0 + c[1].g * w1 + c[2].g * w2,
                       c[0].b * w0 + c[1].b * w1 + c[2].b * w2, 1};
      t.color[i] = Shade(base, normal);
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
  Target t{size * kSuper, {}, {}};
  const size_t n = size_t(t.size) * size_t(t.size);
  t.depth.assign(n, -1e30f);
  t.color.assign(n, Color::Clear());
  const float half = float(t.size) * 0.5f;
  const float toPixels = half / extent;
  ForEachRenderer(model, [&](eng::MeshRenderer& r) {
    const Mat4 m = pose * RelativeTo(model, r.GetObject());
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    const eng::MeshData& data = r.GetMesh()->Data();
    const Color tint = RendererColor(r);
    for (size_t k = 0; k + 2 < data.indices.size(); k += 3) {
      Vec3 p[3], nn[3];
      Color c[3];
      for (int j = 0; j < 3; ++j) {
        const uint32_t idx = data.indices[k + size_t(j)];
        const Vec3 w = Vec3(m * eng::Vec4(data.positions[idx], 1));
        p[j] = Vec3(half + w.x * toPixels, half - w.y * toPixels, w.z);
        nn[j] = idx < data.normals.size() ? nm * data.normals[idx] : Vec3(0, 0, 1);
        const Color vc = idx < data.colors.size() ? data.colors[idx] : Color::White();
        c[j] = {vc.r * tint.r, vc.g * tint.g, vc.b * tint.b, 1};
      }
      DrawTriangle(t, p, nn, c);
    }
  });
  rgba.assign(size_t(size) * size_t(size) * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSuper; ++sy)
        for (int sx = 0; sx < kSuper; ++sx) {
          const Color& c = t.color[size_t(y * kSuper + sy) * size_t(t.size) + size_t(x * kSuper + sx)];
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      uint8_t* px = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
      if (a <= 0) continue;
      // Straight alpha: colour averaged over the covered subsamples.
      px[0] = uint8_t(std::lround(r / a * 255));
      px[1] = uint8_t(std::lround(g / a * 255));
      px[2] = uint8_t(std::lround(b / a * 255));
      px[3] = uint8_t(std::lround(a / float(kSuper * kSuper) * 255));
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

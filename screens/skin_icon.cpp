#include "screens/skin_icon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_image.h"

namespace qp {
namespace {

using eng::Color;
using eng::Mat4;
using eng::Vec3;

// 4 × MSAA: smoother edges than the 2 × 2 subsamples the pictures once had.
constexpr int kSamples = 4;
// Target textures hold their rows from the bottom.
const eng::Vec4 kFlippedUv(0, 1, 1, 0);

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

// The renderer's object relative to the model root, from the local placements in between: the
// root's own placement may be anything, even a scale of 0 as a pop-in effect starts (inverting
// its world matrix then measured nothing, and the picture drew the ball at a fifth of its size).
Mat4 RelativeTo(const eng::Object* model, const eng::Object* obj) {
  Mat4 m(1);
  for (const eng::Object* o = obj; o && o != model; o = o->Parent()) m = o->GetTransform().LocalMatrix() * m;
  return m;
}

// The game's look for pictures: wrap lighting from the upper left front, ambient, a soft
// highlight and a faint rim.
eng::FrameParams PictureLight(float extent) {
  eng::FrameParams f;
  // Rows of the target run from the bottom; depth covers whatever turns within the view.
  f.viewProj = glm::ortho(-extent, extent, -extent, extent, -8 * extent, 8 * extent);
  f.cameraPos = Vec3(0, 0, 1000 * extent);  // far away: the view is parallel
  f.toLight = glm::normalize(Vec3(-0.45f, 0.6f, 0.65f));
  f.lightColor = Vec3(0.62f);
  f.ambient = Vec3(0.38f);
  f.rim = 0.18f;
  f.specular = 0.35f;
  return f;
}

// What a shared picture shows: the skin, its size and its resting look.
using PictureKey = std::tuple<int, int, float, float, float, float, float, float, float>;
std::map<PictureKey, eng::TexturePtr>& SharedPictureMap() {
  static std::map<PictureKey, eng::TexturePtr> pictures;
  return pictures;
}
int g_picturesDrawn = 0;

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

eng::TexturePass SkinIconRenderer::Pass(const eng::Object* model, const Mat4& pose, float extent,
                                        eng::TexturePtr target) {
  eng::TexturePass pass;
  pass.target = std::move(target);
  pass.frame = PictureLight(extent);
  pass.samples = kSamples;
  ForEachRenderer(model, [&](eng::MeshRenderer& r) {
    if (r.SharedMaterial())
      pass.items.push_back(
          {r.GetMesh(), r.SharedMaterial(), pose * RelativeTo(model, r.GetObject()), RendererColor(r)});
  });
  return pass;
}

int SkinIcon::PicturesDrawn() { return g_picturesDrawn; }
size_t SkinIcon::SharedPictures() { return SharedPictureMap().size(); }
void SkinIcon::ForgetSharedPictures() { SharedPictureMap().clear(); }

void SkinIcon::Refresh() {
  m_lastRotation = eng::Quat(0, 0, 0, 0);
  if (eng::Object* model = m_model.Get()) {
    std::vector<eng::MeshRenderer*> renderers;
    model->GetComponentsInChildren(renderers, true);
    for (eng::MeshRenderer* r : renderers) r->SetVisible(false);
    m_extent = 0;  // measured when the picture is first drawn
    m_restRotation = model->GetTransform().LocalRotation();
  }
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

// At rest a shared picture (drawn the first time that look is asked for); off rest, as the
// model turns, this icon's own picture drawn again.
eng::TexturePtr SkinIcon::Picture(eng::Object* model) {
  // A little room for accessories that stick out as the model turns.
  if (m_extent <= 0) m_extent = SkinIconRenderer::Extent(model) * 1.08f;
  const eng::Quat& q = m_lastRotation;
  const Mat4 pose = glm::mat4_cast(q);
  if (m_skin >= 0 && q == m_restRotation) {
    const Color& c = m_lastColor;
    eng::TexturePtr& shared = SharedPictureMap()[{m_skin, m_size, c.r, c.g, c.b, q.w, q.x, q.y, q.z}];
    if (!shared) {
      shared = eng::Texture::CreateTarget(m_size, m_size);
      eng::TexturePasses::Queue(SkinIconRenderer::Pass(model, pose, m_extent, shared));
      ++g_picturesDrawn;
    }
    return shared;
  }
  if (!m_live || m_live->Width() != m_size) m_live = eng::Texture::CreateTarget(m_size, m_size);
  eng::TexturePasses::Queue(SkinIconRenderer::Pass(model, pose, m_extent, m_live));
  ++g_picturesDrawn;
  return m_live;
}

void SkinIcon::LateUpdate() {
  eng::Object* model = m_model.Get();
  eng::UIImage* image = m_image.Get();
  if (!image) return;
  if (!model) {
    image->SetColor(Color::Clear());  // no model, no picture (rather than the last one)
    return;
  }
  MirrorPlacement();
  if (LookChanged()) image->SetTexture(Picture(model), kFlippedUv);
  image->SetColor(image->GetTexture() ? Color::White() : Color::Clear());
}

}  // namespace qp

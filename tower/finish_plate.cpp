/*
 * Recolours the finish plate and, when it breaks, swaps the intact body for its pieces and throws
 * them outwards in a circle. Kill() shows the pieces first and then hands them to the static Kill,
 * which works on any parent object and so needs no plate. SetColor edits the shared material, so
 * one call reaches everything drawn with it.
 */
#include "tower/finish_plate.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effects.h"

namespace qp {

void FinishPlate::SetColor(const eng::Color& col, bool transparent) {
  if (!m_parts || m_parts->Children().empty()) return;
  auto* mr = m_parts->Children().front()->GetComponent<eng::MeshRenderer>();
  if (!mr || !mr->SharedMaterial()) return;
  const eng::MaterialPtr& m = mr->SharedMaterial();
  m->SetColor(eng::Color(col.r, col.g, col.b, transparent ? kGlassAlpha : 1.0f));
  // Blend mode and queue have to change together with the alpha: an opaque plate would not show
  // the 0.65, and a see-through one must be drawn after what lies behind it.
  m->SetBlend(transparent ? eng::BlendMode::Alpha : eng::BlendMode::Opaque);
  m->SetRenderQueue(transparent ? eng::Material::kQueueTransparent : eng::Material::kQueueOpaque);
}

void FinishPlate::Kill() {
  if (m_core) m_core->SetActive(false);
  if (!m_parts) return;
  m_parts->SetActive(true);
  eng::Object* dst = GetObject()->Parent();
  // Three levels above this object in all. If the hierarchy is shallower, dst is null and the
  // pieces still fly, but stay where they are and are not destroyed.
  for (int i = 0; i < 2 && dst; ++i) dst = dst->Parent();
  Kill(m_parts.Get(), dst);
}

void FinishPlate::Kill(eng::Object* transSrc, eng::Object* transDst) {
  if (!transSrc) return;
  // A copy, because SetParent below takes children out of the source's own list during the loop.
  const std::vector<eng::Object*> children = transSrc->Children();
  const float count = float(children.size());
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  for (size_t i = 0; i < children.size(); ++i) {
    eng::Object* child = children[i];
    const float n = float(i);
    auto* rb = child->GetComponent<eng::RigidBody>();
    if (!rb) rb = child->AddComponent<eng::RigidBody>();
    // Pieces are spread evenly by index, not by position: of four, piece 0 heads for (0, 1, 1) and
    // piece 1 for (1, 1, 0), in the source's local axes.
    const eng::Vec3 dir(std::sin(kTwoPi * n / count), 1, std::cos(kTwoPi * n / count));
    rb->SetVelocity(transSrc->GetTransform().TransformDirection(dir) * eng::Random::Range(3.0f, 7.0f));
    // The turn takes 360 n / count as radians, as the shatter always has.
    const float a = 360.0f * n / count;
    const float r = eng::Random::Range(5.0f, 9.0f);
    rb->SetAngularVelocity(eng::Vec3(-std::cos(a) * r, 0, -std::sin(a) * r));
    const eng::Vec3 s = child->GetTransform().LocalScale();
    EffectProc::GetProc(child)->AddEffect(std::make_unique<FxScale>(s, s * 0.25f, 0.6f, true));
  }
  if (!transDst) return;
  for (eng::Object* child : children) {
    child->SetParent(transDst, true);
    // The shrinking takes 0.6 s, so the pieces are at quarter size well before they go.
    child->GetScene()->Destroy(child, 2.0f);
  }
}

}  // namespace qp

/*
 * Fades each dot evenly over a random life of 15 to 25 s, with Awake finding the renderer that
 * Build and Update then colour.
 */
#include "tower/inq.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/decal.h"
#include "engine/render/mesh_renderer.h"

namespace qp {

void InqDot::Awake() {
  m_lifeTime = eng::Random::Range(15.0f, 25.0f);
  mr = GetObject()->GetComponent<eng::MeshRenderer>();
  // The extra 0.1 s lets the alpha reach 0 before the object goes.
  GetScene()->Destroy(GetObject(), m_lifeTime + 0.1f);
}

void InqDot::Build(const eng::Color& c) {
  if (mr) mr->GetMaterial()->SetColor("_Color", c);
  m_color = c;
  m_decal = GetObject()->GetComponent<eng::MeshDecal>();
  if (m_decal) m_decal->Build();
}

void InqDot::Update() {
  m_time += eng::Time::DeltaTime();
  if (!mr) return;
  // After 5 s of a 20 s life this gives 0.75; the clamp holds it at 0 past the end.
  const float alpha = 1 - eng::Clamp01(m_time / m_lifeTime);
  mr->GetMaterial()->SetColor("_Color", eng::Color(m_color.r, m_color.g, m_color.b, alpha));
}

}  // namespace qp

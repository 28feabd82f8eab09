/*
 * Carries one ball model through play: tints it, turns it at a bounce, breaks it apart on death
 * and makes it whole again. Kill hides the core and keeps the spawned pieces under m_objParts;
 * Reset destroys that object and shows the core and glasses. Awake stores the core's rest
 * rotation, which onJump may turn about, so it has to run before the first bounce.
 */
#include "ball/ball_skin.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "fx/effects.h"

namespace qp {

namespace {

void TintRenderer(eng::Object* obj, const eng::Color& c) {
  if (!obj) return;
  if (auto* mr = obj->GetComponent<eng::MeshRenderer>(); mr && mr->SharedMaterial()) mr->GetMaterial()->SetColor(c);
}

// Euler degrees folded into [0, 360).
eng::Vec3 PositiveAngles(const eng::Vec3& a) {
  // The second fold matters for a tiny negative angle: -1e-9 rounds to exactly 360 in the first,
  // and 720 then folds to 0. An ordinary -30 gives 330 both times.
  eng::Vec3 r = glm::mod(a, eng::Vec3(360));
  return glm::mod(r + eng::Vec3(360), eng::Vec3(360));
}

}  // namespace

void BallSkin::Awake() {
  if (m_objCore) m_initRotation = m_objCore->GetTransform().LocalRotation();
}

void BallSkin::Reset() {
  if (m_glasses) m_glasses->SetActive(true);
  if (m_objCore) m_objCore->SetActive(true);
  if (m_objParts) GetScene()->Destroy(m_objParts.Get());
  m_objParts = nullptr;
  // With a custom colour SetColor leaves the core alone, so this call just gives the trail its
  // colours again.
  if (m_hasCustomColor) SetColor(m_color);
}

void BallSkin::SetColor(const eng::Color& c) {
  if (!m_hasCustomColor) {
    TintRenderer(m_objCore.Get(), c);
    m_color = c;
    if (m_colorToGlasses && m_glasses) TintRenderer(m_glasses.Get(), c);
  }
  // Changes the stored colour itself, so pieces tinted in Kill get this alpha too, while the core
  // keeps the alpha of c.
  m_color.a = 0.8f;
  if (auto* trail = GetObject()->GetComponentInChildren<eng::TrailRenderer>(true)) {
    // It fades into its own colour, not into white: a pale tail read as a stick under the ball.
    trail->SetColors(m_color, eng::Color(m_color.r, m_color.g, m_color.b, 0));
  }
}

void BallSkin::SetTrailOn(bool on) {
  if (!m_trail) return;
  m_trail->SetActive(on);
  // Points left from before a shatter must not draw a streak to the new position.
  if (!on)
    if (auto* trail = m_trail->GetComponent<eng::TrailRenderer>()) trail->Clear();
}

void BallSkin::onJump() {
  if (!m_objCore) return;
  auto* proc = m_objCore->GetComponent<EffectProc>();
  if (!proc) return;
  eng::Transform& tr = m_objCore->GetTransform();
  if (m_justRotateY) {
    if (proc->HasEffects()) return;
    const float angle = eng::Random::Range(-20.0f, 20.0f);
    // Measured from the stored pose, not the current one, so repeated bounces stay within 20
    // degrees of it.
    const eng::Quat to = m_initRotation * glm::angleAxis(glm::radians(angle), eng::Vec3(0, 1, 0));
    proc->AddEffect(std::make_unique<FxRotateXYZQ>(tr.LocalRotation(), to, true, 0.33f, true));
    return;
  }
  const eng::Vec3 from = PositiveAngles(tr.LocalEulerAngles());
  const float dx = eng::Random::Range(-99.0f, 99.0f);
  const float dz = eng::Random::Range(-99.0f, 99.0f);
  // The end is left unfolded: 350 plus 50 stays 400, a difference of 50 degrees, where 40 would
  // differ by 310.
  proc->AddEffect(std::make_unique<FxRotateXYZ>(from, from + eng::Vec3(dx, 0, dz), 0.33f, true));
}

void BallSkin::Kill() {
  eng::Scene* scene = GetScene();
  if (m_objCore) m_objCore->SetActive(false);
  if (m_prefParts) {
    eng::Object* parts = scene->Instantiate(m_prefParts.Get(), GetObject());
    m_objParts = parts;
    parts->GetTransform().SetLocalPosition(eng::Vec3(0));
    if (m_objCore) parts->GetTransform().SetLocalRotation(m_objCore->GetTransform().LocalRotation());
    const bool onePiece = parts->Children().size() == 1;
    const std::vector<eng::Object*> pieces = parts->Children();
    for (eng::Object* piece : pieces) {
      if (!m_hasCustomColor) TintRenderer(piece, m_color);
      const float r1 = eng::Random::Range(0.2f, 0.6f);
      const float r2 = eng::Random::Range(-0.6f, 0.6f);
      float a, b;
      if (onePiece) {
        a = eng::Random::Range(-88.0f, 88.0f);
        b = eng::Random::Range(-88.0f, 88.0f);
      } else {
        a = eng::Random::Range(-4.5f, 4.6f);
        b = eng::Random::Range(-4.6f, 4.6f);
      }
      if (auto* rb = piece->GetComponent<eng::RigidBody>()) {
        rb->SetVelocity(eng::Vec3(r2, r1, -1));
        rb->SetAngularVelocity(eng::Vec3(b, a, -1));
      }
      scene->Destroy(piece, 5.0f);
      auto* proc = EffectProc::GetProc(piece);
      // At most 4.5 s here plus the 0.3 s shrink make 4.8 s, less than the 5 s after which the
      // piece is destroyed.
      proc->AddEffect(std::make_unique<Effect>(eng::Random::Range(4.0f, 4.5f)));
      const eng::Vec3 s = piece->GetTransform().LocalScale();
      proc->AddEffect(std::make_unique<FxScale>(s, s * 0.01f, 0.3f, true));
    }
  }
  if (m_glasses) {
    eng::Transform& gt = m_glasses->GetTransform();
    // A copy flies off, so the original gets no body and Reset can simply show it again. No field
    // holds the copy; its own 3 s timer removes it.
    eng::Object* copy = scene->Instantiate(m_glasses.Get(), GetObject(), gt.Position(), gt.Rotation());
    copy->SetActive(true);
    m_glasses->SetActive(false);
    auto* rb = copy->AddComponent<eng::RigidBody>();
    const float r1 = eng::Random::Range(0.2f, 0.6f);
    const float r2 = eng::Random::Range(-0.6f, 0.6f);
    const float a = eng::Random::Range(-88.0f, 88.0f);
    const float b = eng::Random::Range(-88.0f, 88.0f);
    rb->SetVelocity(eng::Vec3(r2, 9 * r1, -1));
    rb->SetAngularVelocity(eng::Vec3(b, a, -1));
    scene->Destroy(copy, 3.0f);
  }
}

}  // namespace qp

#include "tower/figure.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "fx/effects.h"
#include "tower/ring_events.h"
#include "tower/ring_stock.h"

namespace qp {

bool Figure::IsBuilt() const { return !m_parts.empty(); }

eng::Object* Figure::FindFirstObj() const {
  const auto& children = GetObject()->Children();
  return children.empty() ? nullptr : children.front();
}

void Figure::Awake() {
  m_awake = true;
  if (!m_buildPending) return;
  m_buildPending = false;
  BuildObj(m_c1);
  ApplyMask(m_pendingMask);
  m_pendingMask.clear();
}

void Figure::SetColors(const eng::Color& c1) {
  m_c1 = c1;
  m_c2 = eng::Color::Black();
  if (!m_awake) {
    m_buildPending = true;
    return;
  }
  if (!IsBuilt()) BuildObj(m_c1);
}

void Figure::SetMask(const std::vector<int>& mask, const eng::Color& c1, const eng::Color& c2) {
  m_c1 = c1;
  m_c2 = c2;
  SetMask(mask);
}

void Figure::SetMask(const std::vector<int>& mask) {
  if (!m_awake) {
    m_buildPending = true;
    m_pendingMask.resize(std::max(m_pendingMask.size(), mask.size()), 0);
    for (size_t k = 0; k < mask.size(); ++k)
      if (mask[k] == 1) m_pendingMask[k] = 1;
    return;
  }
  if (!IsBuilt()) BuildObj(m_c1);
  ApplyMask(mask);
}

void Figure::ApplyMask(const std::vector<int>& mask) {
  for (size_t k = 0; k < mask.size() && k < m_parts.size(); ++k)
    if (mask[k] == 1 && m_parts[k]) m_parts[k]->SetWall(m_c2);
}

void Figure::BuildObj(const eng::Color& col) {
  eng::Object* first = FindFirstObj();
  ENG_ASSERT(first != nullptr, "a ring template needs its one part as its first child");
  auto* firstPart = first->GetComponent<FigurePart>();
  ENG_ASSERT(firstPart != nullptr, "the ring template's part needs a FigurePart");
  m_parts.emplace_back(firstPart);
  // Colour before cloning: the clones then share the ring's own material.
  firstPart->SetColor(col);
  if (m_partsCloned) {
    AdoptClonedParts(firstPart);
    return;
  }

  CloneAround(first, [this](eng::Object* clone) { m_parts.emplace_back(clone->GetComponent<FigurePart>()); });
}

void Figure::CloneParts() {
  eng::Object* first = FindFirstObj();
  ENG_ASSERT(!m_awake && !IsBuilt() && first && GetObject()->Children().size() == 1,
             "CloneParts is for a ring copied from its template and not yet in play");
  // Switched on when adopted, so each wakes at the moment a clone made then would.
  CloneAround(first, [](eng::Object* clone) { clone->SetActive(false); });
  m_partsCloned = true;
}

void Figure::CloneAround(eng::Object* first, const std::function<void(eng::Object*)>& made) {
  eng::Scene* scene = GetScene();
  const eng::Vec3 pos = first->GetTransform().LocalPosition();
  const eng::Quat rot = first->GetTransform().LocalRotation();
  const float step = 360.0f / static_cast<float>(m_numParts);
  for (int k = 1; k < m_numParts; ++k) {
    eng::Object* clone = scene->Instantiate(first, GetObject());
    // The ring turns only about its vertical axis, so turning in its local frame is the turn
    // about the vertical through its position.
    const eng::Quat turn = glm::angleAxis(glm::radians(step * static_cast<float>(k)), eng::Vec3(0, 1, 0));
    clone->GetTransform().SetLocalPosition(turn * pos);
    clone->GetTransform().SetLocalRotation(turn * rot);
    made(clone);
  }
}

// The clones were made before the first part had the ring's colour: they take its material now,
// their colliders the numbers cloning them here would have given, and they wake here, before
// the first part, as clones made here would.
void Figure::AdoptClonedParts(FigurePart* firstPart) {
  auto* firstRenderer = firstPart->GetObject()->GetComponent<eng::MeshRenderer>();
  const std::vector<eng::Object*> children = GetObject()->Children();
  for (size_t k = 1; k < children.size(); ++k) {
    eng::Object* clone = children[k];
    if (auto* renderer = clone->GetComponent<eng::MeshRenderer>(); renderer && firstRenderer)
      renderer->SetSharedMaterial(firstRenderer->SharedMaterial());
    RingStock::Renumber(clone);
    clone->SetActive(true);
    m_parts.emplace_back(clone->GetComponent<FigurePart>());
  }
}

void Figure::KillMe() {
  m_killed = true;
  eng::Object* ring = GetObject();
  eng::Scene* scene = GetScene();
  const int killedLayer = eng::Physics::LayerFromName("KILLED");
  bool materialScheduled = false;

  const std::vector<eng::Object*> parts = ring->Children();
  std::vector<eng::Collider*> colliders;
  for (eng::Object* part : parts) {
    const float side = part->GetTransform().Position().x < 0 ? -1.0f : 1.0f;
    // A part held in place has no body (a static trigger); a template may give it a frozen one.
    auto* body = part->GetComponent<eng::RigidBody>();
    if (!body) body = part->AddComponent<eng::RigidBody>();
    body->ClearConstraints();
    body->SetVelocity((eng::Vec3(side, 0, 0) + eng::Vec3(0, 1, 0) + eng::Vec3(0, 0, 1)) * kPartSpeed);
    const float x = static_cast<float>(eng::Random::Range(-600, 600));
    const float y = static_cast<float>(eng::Random::Range(-600, 600));
    const float z = static_cast<float>(eng::Random::Range(-600, 600));
    body->SetAngularVelocity(eng::Vec3(x, y, z));
    // Disabled colliders get no further callbacks, even ones found in this same step: the ring
    // breaks once however many parts the ball touched.
    colliders.clear();
    part->GetComponents(colliders);
    for (eng::Collider* c : colliders) c->SetEnabled(false);
    if (killedLayer >= 0) part->SetLayerRecursive(killedLayer);

    auto* figurePart = part->GetComponent<FigurePart>();
    if (!materialScheduled && figurePart && !figurePart->IsWall()) {
      materialScheduled = true;
      auto* renderer = part->GetComponent<eng::MeshRenderer>();
      if (eng::MaterialPtr material = renderer ? renderer->SharedMaterial() : nullptr)
        figurePart->Invoke("DestroyMaterial", kMaterialLife, [material] { material->Destroy(); });
    }
    scene->Destroy(part, kPartLife);
  }

  eng::Object* core = ring->Parent();
  eng::Object* grandparent = core ? core->Parent() : nullptr;
  for (eng::Object* part : parts) {
    part->SetParent(grandparent, true);
    // The parts burst towards the camera: shrunk as they fly, they keep the burst's speed and
    // spin without covering the ball, which is just below them.
    const eng::Vec3 s = part->GetTransform().LocalScale();
    EffectProc::GetProc(part)->AddEffect(std::make_unique<FxScale>(s, s * kFlyingPartScale, kPartShrinkTime));
  }
  scene->Destroy(ring, kRingLife);
}

void Figure::ScaleEffect() {
  auto* proc = GetObject()->GetComponent<EffectProc>();
  if (!proc || proc->HasEffects()) return;
  const eng::Vec3 s = GetTransform().LocalScale();
  const eng::Vec3 wide(1.2f * s.x, s.y, 1.2f * s.z);
  proc->AddEffect(std::make_unique<FxScale>(s, wide, 0.1f, false));
  proc->AddEffect(std::make_unique<FxScale>(wide, s, 0.15f, false));
  RingEvents::PlaySound("ball_brick", 0, 0);
}

void Figure::_TriggerEnter(FigurePart* part, const eng::Vec3& point) {
  KillMe();
  RingEvents::BrickCrash();
}

}  // namespace qp

/*
 * Decides what a touch between a ring part and another object leads to: the ring breaks, the ball
 * hits a wall, or only an ink dot is left. Plain parts are triggers and report through
 * OnTriggerEnter to EnteredBy, while SetWall makes the collider solid, so walls report through
 * OnCollisionEnter. A burning ball is passed from there to EnteredBy, which lets it break a wall
 * like a plain part. The ring is looked up through the parent at the moment of contact, and
 * BornInq makes the dots for parts and finish alike.
 */
#include "tower/figure_part.h"

#include <string>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "tower/figure.h"
#include "tower/ring_events.h"

namespace qp {
namespace {

// The object of a component found through one of the ring interfaces.
template <class T>
eng::Object* ObjectOf(T* found) {
  auto* c = dynamic_cast<eng::Component*>(found);
  return c ? c->GetObject() : nullptr;
}

// Null when the parent carries no Figure; EnteredBy then gives up without touching the ball's
// counters.
Figure* RingOf(const eng::Object* part) {
  eng::Object* parent = part->Parent();
  return parent ? parent->GetComponent<Figure>() : nullptr;
}

}  // namespace

void FigurePart::SetColor(const eng::Color& c) {
  if (auto* renderer = GetObject()->GetComponent<eng::MeshRenderer>()) renderer->GetMaterial()->SetColor(c);
}

void FigurePart::SetWall(const eng::Color& col) {
  m_wall = true;
  if (auto* collider = GetObject()->GetComponent<eng::Collider>()) collider->SetTrigger(false);
  auto* renderer = GetObject()->GetComponent<eng::MeshRenderer>();
  if (!renderer) return;
  // Only the first wall gets here: `col` is used once, and later calls with another colour still
  // draw with the existing material. Cloning the part's material keeps its other settings.
  if (!_wallMaterial) {
    const eng::MaterialPtr& from = renderer->SharedMaterial();
    _wallMaterial = from ? from->Clone() : eng::Material::Create();
    _wallMaterial->SetColor(col);
    _wallMaterial->SetName("n_" + std::to_string(eng::Random::Range(0, 1000)));
  }
  renderer->SetSharedMaterial(_wallMaterial);
}

void FigurePart::OnTriggerEnter(const eng::Contact& contact) {
  if (contact.other) EnteredBy(contact.other, contact.point);
}

void FigurePart::EnteredBy(eng::Object* other, const eng::Vec3& point) {
  RingBall* ball = other->GetComponent<RingBall>();
  if (ball && ball->IsKilled()) return;
  RingBallMover* mover = other->GetComponent<RingBallMover>();
  if (mover && !mover->isStopped()) {
    Figure* ring = RingOf(GetObject());
    if (!ring) return;
    // glm::min works per component, so the height can only go down: -1.0 against a ring at -1.28
    // gives -1.28, and a higher ring leaves it alone.
    mover->SetLastKillPos(glm::min(mover->GetLastKillPos(), ring->GetTransform().Position()));
    ring->_TriggerEnter(this, point);
    // Raised after the break, so code run by _TriggerEnter still reads the count without this
    // ring.
    if (ball) ball->SetKillCounter(ball->GetKillCounter() + 1);
    return;
  }
  // A ball waiting out its grace time, or anything else (extra balls): only a dot.
  BornInq(other, GetObject(), ball, eng::Vec3(0), false);
}

void FigurePart::OnCollisionEnter(const eng::Contact& contact) {
  if (!m_wall || !contact.other) return;
  eng::Object* other = contact.other;
  RingBallMover* mover = other->GetComponent<RingBallMover>();
  // A bouncing ball just bounces off a wall.
  if (!mover || !mover->isMoved()) return;
  RingBall* ball = other->GetComponent<RingBall>();
  if (ball && ball->IsFireMode()) {
    EnteredBy(other, contact.point);
    return;
  }
  // The ball died on another wall part in this same physics step: that contact has decided.
  if (ball && ball->IsKilled()) return;
  Figure* ring = RingOf(GetObject());
  // The ring already broke, so its wall neither bumps nor counts as a hit against the ball.
  if (ring && ring->IsKilled()) return;
  if (ring) ring->ScaleEffect();
  mover->BallWall();
  // BornInq looks for the emitter on the very object it is given, and the emitter may sit on a
  // child of the ball. The dot is forced because a ball driven down would otherwise leave none.
  if (eng::Object* inq = ObjectOf(other->GetComponentInChildren<RingInkSource>()))
    BornInq(inq, GetObject(), ball, eng::Vec3(0), true);
}

void FigurePart::BornInq(eng::Object* other, eng::Object* parent, RingBall* b, const eng::Vec3& rotation,
                         bool forceCreate) {
  if (!other) return;
  auto* inq = other->GetComponent<RingInkSource>();
  if (!inq) return;
  auto* mover = other->GetComponentInParent<RingBallMover>();
  if (mover && mover->isMoved() && !forceCreate) return;
  const eng::Object* dotTemplate = inq->InkTemplate();
  if (!dotTemplate) return;

  eng::Object* dot = other->GetScene()->Instantiate(dotTemplate, parent);
  dot->GetTransform().SetPosition(other->GetTransform().Position());
  dot->GetTransform().SetLocalScale(eng::Vec3(eng::Random::Range(0.4f, 0.64f)));
  const eng::Vec3 radians(rotation.x, rotation.y, rotation.z + eng::Random::Range(0.0f, 300.0f));
  // The base rotation arrives in radians: the finish's pi / 2 about x becomes 90 degrees here.
  dot->GetTransform().SetLocalRotation(eng::EulerDegrees(glm::degrees(radians)));

  if (!b) b = other->GetComponentInParent<RingBall>();
  // Without a ball the dot stays on the part, but Build is not called, so it gets no tint.
  if (!b) return;
  if (auto* ink = dot->GetComponent<RingInkDot>()) ink->Build(b->GetColor());
}

}  // namespace qp

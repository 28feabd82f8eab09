/*
 * A linked shatter takes the whole source and nothing more is done here. Otherwise the children's
 * directions are spread evenly round a full circle, with random speed and spin.
 */
#include "bonus/shatter.h"

#include <cmath>
#include <vector>

#include "bonus/bonus_links.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/physics/rigid_body.h"
#include "fx/effects.h"

namespace qp {

void ShatterChildren(eng::Object* source) {
  if (!source) return;
  if (BonusLinks::shatter) {
    BonusLinks::shatter(source, nullptr);
    return;
  }
  const std::vector<eng::Object*> pieces = source->Children();
  const float count = float(pieces.size());
  for (size_t n = 0; n < pieces.size(); ++n) {
    eng::Object* piece = pieces[n];
    auto* body = piece->GetComponent<eng::RigidBody>();
    if (!body) body = piece->AddComponent<eng::RigidBody>();
    // Four pieces leave at 0, 90, 180 and 270 degrees. With no children the loop is skipped, so
    // count is never a zero divisor.
    const float turn = 2.0f * 3.14159265f * float(n) / count;
    // Upward and outward parts are equal, so pieces rise at 45 degrees in the source's own space.
    const eng::Vec3 out(std::sin(turn), 1, std::cos(turn));
    body->SetVelocity(source->GetTransform().TransformDirection(out) * eng::Random::Range(3.0f, 7.0f));
    const float spin = eng::Random::Range(5.0f, 9.0f);
    body->SetAngularVelocity(eng::Vec3(-std::cos(turn) * spin, 0, -std::sin(turn) * spin));
    const eng::Vec3 scale = piece->GetTransform().LocalScale();
    EffectProc::GetProc(piece)->AddEffect(std::make_unique<FxScale>(scale, scale * 0.25f, 0.6f, true));
  }
}

}  // namespace qp

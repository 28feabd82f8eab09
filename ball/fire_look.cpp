/*
 * Puts a flickering colour override on the skin's body while the ball burns and switches the fire
 * trail with it. LateUpdate decides afresh each frame, and m_lit remembers which skin wears the
 * override so that it can be taken off again.
 */
#include "ball/fire_look.h"

#include <cmath>

#include "ball/ball.h"
#include "ball/ball_skin.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"

namespace qp {

// The sine repeats about every 0.37 seconds; k = 0 is the orange, k = 1 the yellow.
eng::Color FireLook::BodyColor(double t) {
  // A quick flicker reads as flame; the orange is the fire particles' deepest colour.
  const float k = 0.5f + 0.5f * float(std::sin(t * 17.0));
  return eng::Lerp(eng::Color(1.0f, 0.38f, 0.04f, 1), eng::Color(1.0f, 0.80f, 0.22f, 1), k);
}

void FireLook::LateUpdate() {
  Ball* ball = GetObject()->GetComponent<Ball>();
  BallSkin* skin = ball ? ball->m_skin.Get() : nullptr;
  const bool burning = skin && ball->IsFireMode() && !ball->IsKilled();
  // A skin swapped during the fire must lose its override here, before m_lit moves on.
  if (BallSkin* lit = m_lit.Get(); lit && (lit != skin || !burning)) Light(lit, false, {});
  m_lit = nullptr;
  if (burning) {
    Light(skin, true, BodyColor(eng::Time::GameTime()));
    m_lit = skin;
  }
  if (eng::TrailRenderer* trail = m_trail.Get()) trail->SetEmitting(burning);
}

void FireLook::Light(BallSkin* skin, bool on, const eng::Color& c) {
  eng::Object* core = skin->m_objCore.Get();
  auto* r = core ? core->GetComponent<eng::MeshRenderer>() : nullptr;
  if (!r) return;
  if (on)
    r->SetColorOverride(c);
  else
    r->ClearColorOverride();
}

}  // namespace qp

/*
 * Kill stores the debris template and schedules onKill, which leaves debris at the ball's place if
 * a template is set and destroys the ball either way.
 */
#include "bonus/digg_ball.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace qp {

void DiggBall::Kill(eng::Object* prefKillParts, float killTime) {
  m_prefKillParts = prefKillParts;
  Invoke("onKill", killTime, [this] { onKill(); });
}

void DiggBall::onKill() {
  eng::Scene* scene = GetScene();
  if (eng::Object* pref = m_prefKillParts.Get()) {
    eng::Object* debris = scene->Instantiate(pref, nullptr, GetTransform().Position(), eng::Quat(1, 0, 0, 0));
    scene->Destroy(debris, 0.5f);
  }
  scene->Destroy(GetObject());
}

}  // namespace qp

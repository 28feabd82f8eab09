#include "ball/camera_proc.h"

#include <algorithm>

#include "engine/core/object.h"
#include "fx/effects.h"

namespace qp {

void CameraProc::Awake() {
  if (!m_camera) return;
  m_defPosition = m_camera->GetTransform().LocalPosition();
  m_defRotation = m_camera->GetTransform().LocalRotation();
}

void CameraProc::Reset() {
  m_lerpSpeed = 0.1f;
  m_targetPos = eng::Vec3(0);
  GetTransform().SetPosition(eng::Vec3(0));
  if (!m_camera) return;
  m_camera->GetTransform().SetLocalPosition(m_defPosition);
  m_camera->GetTransform().SetLocalRotation(m_defRotation);
}

void CameraProc::FixedUpdate() {
  const eng::Vec3 p = GetTransform().Position();
  const float y = p.y + (m_targetPos.y - p.y) * std::clamp(m_lerpSpeed, 0.0f, 1.0f);
  GetTransform().SetPosition(eng::Vec3(0, y, p.z));
}

void CameraProc::SetOffset(float offsetY, float zoom, float rotate, float time) {
  if (!m_camera) return;
  EffectProc* proc = EffectProc::GetProc(m_camera.Get());
  proc->ClearEffects();
  // Forward by zoom: our camera looks at the tower along -z, so a negative zoom (the digging
  // stack's framing) backs it off towards +z.
  proc->AddEffect(std::make_unique<FxMoveTo>(m_defPosition + eng::Vec3(0, offsetY, -zoom), true, time, true));
  const eng::Quat to = m_defRotation * glm::angleAxis(glm::radians(rotate), eng::Vec3(1, 0, 0));
  proc->AddEffect(std::make_unique<FxRotateXYZQ>(m_defRotation, to, true, time, false));
}

}  // namespace qp

// The game camera rig: follows a target height, one fixed step at a time, and changes the
// framing of its child camera on request (zoom towards the digging stack, the shop's shifted
// view). On the rig object; m_camera is the child camera whose rest pose is taken once, at
// the first activation. Game sets the target while the ball smashes rings and resets it at
// every level start.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Object;
}

namespace qp {

class CameraProc : public eng::Component {
  ENG_COMPONENT(CameraProc)
 public:
  eng::Ref<eng::Object> m_camera;
  eng::Vec3 m_defPosition{0};
  eng::Quat m_defRotation{1, 0, 0, 0};
  eng::Vec3 m_targetPos{0};
  float m_lerpSpeed = 0.1f;

  void Reset();
  void SetBallPos(const eng::Vec3& pos, float lerpSpeed) {
    m_targetPos = pos;
    m_lerpSpeed = lerpSpeed;
  }
  void SetOffset(float offsetY, float zoom, float rotate, float time);

  void Awake() override;
  void FixedUpdate() override;
};

}  // namespace qp

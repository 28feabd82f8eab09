#include "ball/fp_camera.h"

#include <numeric>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"

namespace qp {

void FPCamera::Start() { m_originalRotation = GetTransform().LocalRotation(); }

float FPCamera::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return glm::clamp(angle, min, max);
}

float FPCamera::Average(const std::deque<float>& values) {
  if (values.empty()) return 0;
  return std::accumulate(values.begin(), values.end(), 0.0f) / float(values.size());
}

void FPCamera::Update() {
  Move(eng::Time::UnscaledDeltaTime());
  Turn();
}

void FPCamera::Move(float dt) {
  eng::Input* input = eng::Input::Instance();
  if (!input) return;
  eng::Transform& tr = GetTransform();
  // A camera facing +z shows the world's +x on the left, so "right" on screen is -Right().
  const eng::Vec3 forward = tr.Forward(), right = -tr.Right(), up = tr.Up();
  eng::Vec3 d(0);
  if (input->IsKeyHeld(eng::Key::W)) d += forward;
  if (input->IsKeyHeld(eng::Key::S)) d -= forward;
  if (input->IsKeyHeld(eng::Key::D)) d += right;
  if (input->IsKeyHeld(eng::Key::A)) d -= right;
  if (input->IsKeyHeld(eng::Key::E)) d += up;
  if (input->IsKeyHeld(eng::Key::Q)) d -= up;
  if (d != eng::Vec3(0)) tr.Translate(d * m_moveSpeed * dt, true);
}

void FPCamera::Turn() {
  eng::Input* input = eng::Input::Instance();
  if (!input || !input->IsKeyHeld(eng::Key::R)) return;
  const eng::Vec2 delta = input->PointerDelta() * m_degreesPerPixel;
  const size_t keep = size_t(std::max(frameCounter, 1));
  if (axes != MouseY) {
    m_rotationX += delta.x * sensitivityX;
    m_rotArrayX.push_back(m_rotationX);
    while (m_rotArrayX.size() > keep) m_rotArrayX.pop_front();
    m_averageX = ClampAngle(Average(m_rotArrayX), minimumX, maximumX);
  }
  if (axes != MouseX) {
    // Pixels grow downwards; a mouse moved down tips the view down.
    m_rotationY += delta.y * sensitivityY;
    m_rotArrayY.push_back(m_rotationY);
    while (m_rotArrayY.size() > keep) m_rotArrayY.pop_front();
    m_averageY = ClampAngle(Average(m_rotArrayY), minimumY, maximumY);
  }
  // Turning right on screen is a negative turn about +y for a camera facing +z.
  const eng::Quat yaw = glm::angleAxis(glm::radians(-m_averageX), eng::Vec3(0, 1, 0));
  const eng::Quat pitch = glm::angleAxis(glm::radians(m_averageY), eng::Vec3(1, 0, 0));
  GetTransform().SetLocalRotation(m_originalRotation * yaw * pitch);
}

}  // namespace qp

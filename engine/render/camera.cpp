/*
 * Picks the camera and light to render with and turns a camera's transform and lens settings into
 * matrices. Components join a RenderRegistry when enabled and leave it when disabled, so each
 * Main() searches that list alone. WorldToScreenPoint takes a point through both matrices to
 * pixels.
 */
#include "engine/render/camera.h"

#include "engine/core/object.h"
#include "engine/render/render_registry.h"

namespace eng {
namespace {
uint64_t g_enableCounter = 0;
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  // An up vector parallel to f leaves the sideways axis undefined, so looking straight up or down
  // uses +z instead.
  const Vec3 u = std::abs(glm::dot(f, glm::normalize(up))) > 0.999f ? Vec3(0, 0, 1) : up;
  return glm::quatLookAtLH(f, u);
}

Camera* Camera::Main() {
  Camera* best = nullptr;
  for (Camera* c : RenderRegistry<Camera>::All()) {
    if (!best || (c->m_main && !best->m_main) || (c->m_main == best->m_main && c->m_enableOrder > best->m_enableOrder))
      best = c;
  }
  return best;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const Vec3 eye = t.Position();
  return glm::lookAt(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(m_fieldOfView), aspect > 0 ? aspect : 1.0f, m_near, m_far);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, Vec2 screen) const {
  const Vec4 view = ViewMatrix() * Vec4(world, 1);
  const Vec4 clip = ProjectionMatrix(screen.x / screen.y) * view;
  // A point level with the camera has w near 0; the substitute keeps the division finite.
  const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  const Vec2 ndc(clip.x / w, clip.y / w);
  // NDC y points up and pixel rows run down, so ndc.y = 1 lands on row 0. View space looks along
  // -z, hence the negated depth.
  return {(ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, -view.z};
}

void Camera::OnEnable() {
  m_enableOrder = ++g_enableCounter;
  RenderRegistry<Camera>::Add(this, m_slot);
}
void Camera::OnDisable() { RenderRegistry<Camera>::Remove(this, m_slot); }

DirectionalLight* DirectionalLight::Main() {
  const auto& all = RenderRegistry<DirectionalLight>::All();
  return all.empty() ? nullptr : all.front();
}

Vec3 DirectionalLight::Direction() const { return glm::normalize(GetTransform().Forward()); }

void DirectionalLight::OnEnable() { RenderRegistry<DirectionalLight>::Add(this, m_slot); }
void DirectionalLight::OnDisable() { RenderRegistry<DirectionalLight>::Remove(this, m_slot); }

}  // namespace eng

// A perspective camera on an object: it looks along its transform's Forward() (+z local) with
// Up() as up, so with a camera facing +z the world's +x runs to the left of the screen.
// RenderSystem draws the scene through Camera::Main() and clears to its clear colour.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// The rotation whose Forward() (+z) points along forward, with Up() as close to up as it goes.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

class Camera : public Component {
  ENG_COMPONENT(Camera)

 public:
  // The enabled camera marked main (the most recently enabled of those), else any enabled one.
  static Camera* Main();

  float FieldOfView() const { return m_fieldOfView; }  // vertical, degrees
  void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
  float NearClip() const { return m_near; }
  float FarClip() const { return m_far; }
  void SetClipPlanes(float nearClip, float farClip) {
    m_near = nearClip;
    m_far = farClip;
  }
  const Color& ClearColor() const { return m_clearColor; }
  void SetClearColor(const Color& c) { m_clearColor = c; }
  bool IsMain() const { return m_main; }
  void SetMain(bool main) { m_main = main; }

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;  // aspect = width / height
  // Pixels from the top-left of a screen of that size; z is the distance in front of the camera
  // (negative behind it).
  Vec3 WorldToScreenPoint(const Vec3& world, Vec2 screen) const;

  void OnEnable() override;
  void OnDisable() override;
  size_t& RegistrySlot() { return m_slot; }

 private:
  float m_fieldOfView = 60;
  float m_near = 0.3f;
  float m_far = 1000;
  Color m_clearColor{0.19f, 0.3f, 0.47f, 1};
  bool m_main = true;
  size_t m_slot = size_t(-1);
  uint64_t m_enableOrder = 0;
};

// The sun: a light travelling along its transform's Forward(), with an ambient term. Shading is
// wrap lighting (no black far sides) plus a faint rim, which suits flat bright colours.
class DirectionalLight : public Component {
  ENG_COMPONENT(DirectionalLight)

 public:
  static DirectionalLight* Main();  // any enabled light, or null (RenderSystem then uses defaults)

  const Color& LightColor() const { return m_color; }
  void SetColor(const Color& c) { m_color = c; }
  float Intensity() const { return m_intensity; }
  void SetIntensity(float i) { m_intensity = i; }
  const Color& Ambient() const { return m_ambient; }
  void SetAmbient(const Color& c) { m_ambient = c; }
  float Rim() const { return m_rim; }
  void SetRim(float amount) { m_rim = amount; }
  Vec3 Direction() const;  // unit vector the light travels along

  void OnEnable() override;
  void OnDisable() override;
  size_t& RegistrySlot() { return m_slot; }

 private:
  Color m_color = Color::White();
  float m_intensity = 0.62f;
  Color m_ambient{0.42f, 0.42f, 0.46f, 1};
  float m_rim = 0.2f;
  size_t m_slot = size_t(-1);
};

}  // namespace eng

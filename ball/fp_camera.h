// A free-flying inspection camera: W/S/A/D/Q/E move it forward, back, left, right, up and down
// along its own axes; holding R turns it with the mouse, smoothed over the last frameCounter
// samples. Not part of play: the app adds it to the game camera only with --free-camera.
#pragma once
#include <deque>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace qp {

class FPCamera : public eng::Component {
  ENG_COMPONENT(FPCamera)
 public:
  enum RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

  float m_moveSpeed = 3.0f;  // units per second
  int axes = MouseXAndY;
  float sensitivityX = 2.0f;
  float sensitivityY = 2.0f;
  float minimumX = -360.0f;
  float maximumX = 360.0f;
  float minimumY = -60.0f;
  float maximumY = 60.0f;
  int frameCounter = 20;
  // Degrees turned per pixel of mouse travel at sensitivity 1.
  float m_degreesPerPixel = 0.1f;

  // Horizontal and vertical angles applied on top of the starting rotation (degrees).
  float AverageX() const { return m_averageX; }
  float AverageY() const { return m_averageY; }

  void Start() override;
  void Update() override;

 private:
  static float ClampAngle(float angle, float min, float max);
  static float Average(const std::deque<float>& values);
  void Move(float dt);
  void Turn();

  eng::Quat m_originalRotation{1, 0, 0, 0};
  float m_rotationX = 0;
  float m_rotationY = 0;
  float m_averageX = 0;
  float m_averageY = 0;
  std::deque<float> m_rotArrayX;
  std::deque<float> m_rotArrayY;
};

}  // namespace qp

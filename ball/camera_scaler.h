// The camera's screen-size rules: a wider field of view on very tall screens, and the
// device-size queries the banner layout asks (the known notched phone screens). On the game
// camera; the sizes come from the platform's DeviceInfo (window, or --screen on the command
// line), read afresh at every query.
#pragma once
#include "engine/core/component.h"

namespace qp {

class CameraScaler : public eng::Component {
  ENG_COMPONENT(CameraScaler)
 public:
  static constexpr float kTallRatio = 0.55f;
  static constexpr float kTallFieldOfView = 69.0f;

  static int ScreenWidth();   // the shorter side, pixels
  static int ScreenHeight();  // the longer side, pixels
  static float ScreenRatio();

  static bool isIPhoneX();
  static bool isIPhoneXR();
  static bool isIPhoneXSMax();
  static bool isIPhone12();
  static bool isIPhone12Mini();
  static bool isIPhone12Max();
  static bool isIPhone15();
  static bool isIPhone15Max();
  static bool isIPhoneXSeries();

  void Awake() override;
};

}  // namespace qp

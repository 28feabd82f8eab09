/*
 * Sorts the screen's two sides by length so that portrait and landscape give the same answers,
 * then uses them to match exact phone sizes and, in Awake, to choose the field of view.
 */
#include "ball/camera_scaler.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/platform/device_info.h"
#include "engine/render/camera.h"

namespace qp {

namespace {
bool IsScreen(int shorter, int longer) {
  return CameraScaler::ScreenWidth() == shorter && CameraScaler::ScreenHeight() == longer;
}
}  // namespace

int CameraScaler::ScreenWidth() {
  const auto& d = eng::DeviceInfo::Instance();
  return std::min(d.ScreenWidth(), d.ScreenHeight());
}

int CameraScaler::ScreenHeight() {
  const auto& d = eng::DeviceInfo::Instance();
  return std::max(d.ScreenWidth(), d.ScreenHeight());
}

float CameraScaler::ScreenRatio() {
  const int longer = ScreenHeight();
  // A screen without size counts as square, which avoids dividing by zero and leaves the field of
  // view alone.
  return longer > 0 ? float(ScreenWidth()) / float(longer) : 1.0f;
}

bool CameraScaler::isIPhoneX() { return IsScreen(1125, 2436); }
bool CameraScaler::isIPhoneXR() { return IsScreen(828, 1792); }
bool CameraScaler::isIPhoneXSMax() { return IsScreen(1242, 2688); }
bool CameraScaler::isIPhone12() { return IsScreen(1170, 2532); }
bool CameraScaler::isIPhone12Mini() { return IsScreen(1080, 2340); }
bool CameraScaler::isIPhone12Max() { return IsScreen(1284, 2778); }
bool CameraScaler::isIPhone15() { return IsScreen(1179, 2556); }
bool CameraScaler::isIPhone15Max() { return IsScreen(1290, 2796); }

bool CameraScaler::isIPhoneXSeries() {
  return isIPhoneX() || isIPhoneXR() || isIPhoneXSMax() || isIPhone12() || isIPhone12Mini() || isIPhone12Max() ||
         isIPhone15() || isIPhone15Max();
}

void CameraScaler::Awake() {
  // 1080 by 1920 gives 0.5625 and keeps the camera's own field of view; 1125 by 2436 gives 0.46
  // and gets the wider one.
  if (ScreenRatio() > kTallRatio) return;
  if (auto* cam = GetObject()->GetComponent<eng::Camera>()) cam->SetFieldOfView(kTallFieldOfView);
}

}  // namespace qp

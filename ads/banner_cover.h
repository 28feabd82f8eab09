// Reacts to banner loads: on tall notched phones it reserves screen space under the banner with
// a cover image sized from the banner's height in pixels (plus a fixed extra per model);
// elsewhere it makes the banner's background opaque white. A scene component on a UI object of
// the game's canvas with an image (Build makes one at the canvas bottom); it subscribes to the
// mediation service's banner-loaded event when it starts and leaves it when destroyed.
#pragma once
#include <cstddef>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Canvas;
class Object;
class UIImage;
}  // namespace eng

namespace qp {

class BannerCover : public eng::Component {
  ENG_COMPONENT(BannerCover)
 public:
  eng::Ref<eng::Canvas> m_canvas;
  eng::Ref<eng::UIImage> m_img;
  std::string m_bannerId;

  // A cover object under the canvas: stretched along its bottom edge, image off until a load.
  static BannerCover* Build(eng::Canvas* canvas);

  void Start() override;
  void OnDestroy() override;

  void OnBannerAdLoadedEvent(const std::string& adUnitId);
  void BannerAdLoadedEvent(const std::string& adUnitId, float height);
  void HideBanner();

  // Banner height h (density-independent) in pixels: h × dpi / 160, halves to even.
  static float CalcBannerHeight(float height);
  // 90 on tablets (tall enough for the density and at least 7 inches across), else 50.
  static int CalculateMaxBannerHeightPx();
  // The screen diagonal in inches.
  static float GetScreenSize();
  // The notched-screen series of the camera's device queries.
  static bool IsNotchedSeries();
  // The fixed extra cover height of the device model, in canvas units (0 for others).
  static float ModelExtraHeight();

 private:
  size_t m_subscription = 0;
};

}  // namespace qp

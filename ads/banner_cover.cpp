/*
 * Shows a white strip along the canvas bottom, sized to a loaded banner. Start subscribes to the
 * service's Loaded event, and each banner load then either sizes the strip, on notched phones, or
 * whitens the banner's own background and keeps its id. HideBanner reverses both. The height goes
 * from density-independent units to pixels, then to canvas units, and last gains the model's
 * extra.
 */
#include "ads/banner_cover.h"

#include <algorithm>
#include <cmath>

#include "ads/ads_applovin.h"
#include "ball/camera_scaler.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/platform/device_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"

namespace qp {
namespace {

// The space the cover adds under the banner on each notched model, in canvas units.
struct NotchedModel {
  bool (*is)();
  float extra;
};
// ModelExtraHeight takes the first entry whose query answers true, so order matters if two queries
// can match one device.
constexpr NotchedModel kNotched[] = {
    {CameraScaler::isIPhoneX, 80},  {CameraScaler::isIPhoneXR, 30},     {CameraScaler::isIPhoneXSMax, 107},
    {CameraScaler::isIPhone12, 77}, {CameraScaler::isIPhone12Mini, 77}, {CameraScaler::isIPhone12Max, 71},
    {CameraScaler::isIPhone15, 76}, {CameraScaler::isIPhone15Max, 71},
};

// Nearest integer, halves to even (the default rounding mode).
float RoundHalfEven(double v) { return float(std::nearbyint(v)); }

}  // namespace

BannerCover* BannerCover::Build(eng::Canvas* canvas) {
  eng::Object* o = canvas->GetScene()->CreateObject("BannerCover", canvas->GetObject());
  auto* rt = o->AddComponent<eng::RectTransform>();
  rt->SetAnchors({0, 0}, {1, 0});
  // With the pivot on the bottom edge, a larger height grows the cover upwards only.
  rt->SetPivot({0.5f, 0});
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
  auto* img = o->AddComponent<eng::UIImage>();
  img->SetColor(eng::Color::White());
  img->SetEnabled(false);
  auto* cover = o->AddComponent<BannerCover>();
  cover->m_canvas = canvas;
  return cover;
}

void BannerCover::Start() {
  m_img = GetObject()->GetComponent<eng::UIImage>();
  MediationService* service = ADs_Applovin::Service();
  // The service is looked up once here, so Configure must have run before the cover starts, or it
  // hears no loads.
  if (!service) return;
  m_subscription = service->GetEvents().Loaded.Subscribe([this](const std::string& id, const AdInfo& info) {
    if (info.format == AdFormat::Banner) OnBannerAdLoadedEvent(id);
  });
}

void BannerCover::OnDestroy() {
  // The handler captures `this`, so it must be removed before the component goes. The service is
  // asked for again because it is null after the adapter's Reset.
  if (MediationService* service = ADs_Applovin::Service(); service && m_subscription)
    service->GetEvents().Loaded.Unsubscribe(m_subscription);
  m_subscription = 0;
}

void BannerCover::OnBannerAdLoadedEvent(const std::string& adUnitId) {
  if (IsNotchedSeries()) {
    BannerAdLoadedEvent(adUnitId, float(CalculateMaxBannerHeightPx()));
    return;
  }
  if (MediationService* service = ADs_Applovin::Service())
    service->SetBannerBackgroundColor(adUnitId, eng::Color::White());
  m_bannerId = adUnitId;
}

void BannerCover::BannerAdLoadedEvent(const std::string& adUnitId, float height) {
  const float px = CalcBannerHeight(height);
  eng::UIImage* img = m_img.Get();
  if (!img) return;
  img->SetEnabled(true);
  const float referenceHeight = m_canvas ? m_canvas->ReferenceResolution().y : 1920.0f;
  const float screenHeight = float(std::max(1, CameraScaler::ScreenHeight()));
  // With a reference height of 1920, a screen of 2436 pixels, 480 dpi and height 50, px is 150 and
  // the result about 118.2, under the cap of 150. An extra of 80 then gives about 198.2; it is
  // added after the clamp, so the cap does not cut it.
  float units = std::clamp(referenceHeight / screenHeight * px, 0.0f, 3 * height);
  units += ModelExtraHeight();
  if (auto* rt = GetObject()->GetComponent<eng::RectTransform>()) rt->SetSizeDelta({rt->SizeDelta().x, units});
}

void BannerCover::HideBanner() {
  if (eng::UIImage* img = m_img.Get()) img->SetEnabled(false);
  // The id is stored only on the path without a notch, so on notched phones this call is skipped.
  if (MediationService* service = ADs_Applovin::Service(); service && !m_bannerId.empty())
    service->SetBannerBackgroundColor(m_bannerId, eng::Color(0, 0, 0, 0));
}

float BannerCover::CalcBannerHeight(float height) {
  // Height 50 at 264 dpi is 82.5, which rounds to the even 82.
  return RoundHalfEven(double(height) * eng::DeviceInfo::Instance().Dpi() / 160.0);
}

int BannerCover::CalculateMaxBannerHeightPx() {
  // The density factor is rounded first: 264 dpi gives 1.65, so 2, and the screen must be at least
  // 1440 pixels high. At 1536 by 2048 the diagonal is about 9.7 inches, both tests pass and the
  // result is 90.
  const float s = RoundHalfEven(double(eng::DeviceInfo::Instance().Dpi()) / 160.0);
  if (float(CameraScaler::ScreenHeight()) < s * 720 || GetScreenSize() < 7) return 50;
  return 90;
}

float BannerCover::GetScreenSize() {
  const auto& d = eng::DeviceInfo::Instance();
  const double w = d.ScreenWidth(), h = d.ScreenHeight();
  return float(std::sqrt(w * w + h * h) / std::max(1.0f, d.Dpi()));
}

bool BannerCover::IsNotchedSeries() { return CameraScaler::isIPhoneXSeries(); }

float BannerCover::ModelExtraHeight() {
  for (const auto& m : kNotched)
    if (m.is()) return m.extra;
  return 0;
}

}  // namespace qp

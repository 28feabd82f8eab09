#include "ads/banner_cover.h"

#include <algorithm>
#include <cmath>

#include "ads/ads_applovin.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/platform/device_info.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"

namespace qp {
namespace {

// The phones with a notch and a home indicator: their screen sides in pixels and the space the
// cover adds under the banner there, in canvas units.
struct NotchedModel {
  int shorter, longer;
  float extra;
};
constexpr NotchedModel kNotched[] = {
    {1125, 2436, 80},   // X
    {828, 1792, 30},    // XR
    {1242, 2688, 107},  // XS Max
    {1170, 2532, 77},   // 12
    {1080, 2340, 77},   // 12 mini
    {1284, 2778, 71},   // 12 Max
    {1179, 2556, 76},   // 15
    {1290, 2796, 71},   // 15 Max
};

const NotchedModel* CurrentModel() {
  const auto& d = eng::DeviceInfo::Instance();
  const int shorter = std::min(d.ScreenWidth(), d.ScreenHeight());
  const int longer = std::max(d.ScreenWidth(), d.ScreenHeight());
  for (const auto& m : kNotched)
    if (m.shorter == shorter && m.longer == longer) return &m;
  return nullptr;
}

// Nearest integer, halves to even (the default rounding mode).
float RoundHalfEven(double v) { return float(std::nearbyint(v)); }

}  // namespace

BannerCover* BannerCover::Build(eng::Canvas* canvas) {
  eng::Object* o = canvas->GetScene()->CreateObject("BannerCover", canvas->GetObject());
  auto* rt = o->AddComponent<eng::RectTransform>();
  rt->SetAnchors({0, 0}, {1, 0});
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
  if (!service) return;
  m_subscription = service->GetEvents().Loaded.Subscribe([this](const std::string& id, const AdInfo& info) {
    if (info.format == AdFormat::Banner) OnBannerAdLoadedEvent(id);
  });
}

void BannerCover::OnDestroy() {
  if (MediationService* service = ADs_Applovin::Service(); service && m_subscription)
    service->GetEvents().Loaded.Unsubscribe(m_subscription);
  m_subscription = 0;
}

void BannerCover::OnBannerAdLoadedEvent(const std::string& adUnitId) {
  if (IsNotchedSeries()) {
    BannerAdLoadedEvent(adUnitId, float(CalculateMaxBannerHeightPx()));
    return;
  }
  if (MediationService* service = ADs_Applovin::Service()) service->SetBannerBackgroundColor(adUnitId, eng::Color::White());
  m_bannerId = adUnitId;
}

void BannerCover::BannerAdLoadedEvent(const std::string& adUnitId, float height) {
  const float px = CalcBannerHeight(height);
  eng::UIImage* img = m_img.Get();
  if (!img) return;
  img->SetEnabled(true);
  const float referenceHeight = m_canvas ? m_canvas->ReferenceResolution().y : 1920.0f;
  const float screenHeight = float(std::max(1, eng::DeviceInfo::Instance().ScreenHeight()));
  float units = std::clamp(referenceHeight / screenHeight * px, 0.0f, 3 * height);
  units += ModelExtraHeight();
  if (auto* rt = GetObject()->GetComponent<eng::RectTransform>()) rt->SetSizeDelta({rt->SizeDelta().x, units});
}

void BannerCover::HideBanner() {
  if (eng::UIImage* img = m_img.Get()) img->SetEnabled(false);
  if (MediationService* service = ADs_Applovin::Service(); service && !m_bannerId.empty())
    service->SetBannerBackgroundColor(m_bannerId, eng::Color(0, 0, 0, 0));
}

float BannerCover::CalcBannerHeight(float height) {
  return RoundHalfEven(double(height) * eng::DeviceInfo::Instance().Dpi() / 160.0);
}

int BannerCover::CalculateMaxBannerHeightPx() {
  const auto& d = eng::DeviceInfo::Instance();
  const float s = RoundHalfEven(double(d.Dpi()) / 160.0);
  if (float(d.ScreenHeight()) < s * 720 || GetScreenSize() < 7) return 50;
  return 90;
}

float BannerCover::GetScreenSize() {
  const auto& d = eng::DeviceInfo::Instance();
  const double w = d.ScreenWidth(), h = d.ScreenHeight();
  return float(std::sqrt(w * w + h * h) / std::max(1.0f, d.Dpi()));
}

bool BannerCover::IsNotchedSeries() { return CurrentModel() != nullptr; }

float BannerCover::ModelExtraHeight() {
  const NotchedModel* m = CurrentModel();
  return m ? m->extra : 0;
}

}  // namespace qp

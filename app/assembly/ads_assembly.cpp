#include "app/assembly/ads_assembly.h"

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads/house_ads_service.h"

namespace qp {

HouseAdsService* AssembleAds(eng::Scene& scene, const eng::Settings& settings, const Options& options) {
  HouseAdsConfig config = HouseAdsConfig::FromSettings(settings);
  if (options.headless) config.UseHarnessTiming(float(options.adSeconds));
  // The harness's states win over the settings' (the options have checked the format=state list).
  if (!options.ads.empty()) config.ApplyStates(options.ads);
  auto* service = scene.CreateObject("HouseAds")->AddComponent<HouseAdsService>();
  service->SetConfig(config);
  ADs_Applovin::Configure(service, AdUnits::FromSettings(settings));
  return service;
}

void ReleaseAds() {
  ADs_Applovin::Reset();
  ADs::Reset();
}

}  // namespace qp

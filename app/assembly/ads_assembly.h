// Puts the ad services into the scene: the house ads service on its own object, shaped by the
// settings (and, headless, by the harness's --ads states and --ad-seconds), handed to the
// mediation adapter with the build's ad units. The screen controller starts the ads later,
// once consent is settled (ADs.Init). App calls AssembleAds once and ReleaseAds before the
// scene goes.
#pragma once
#include "ads/house_ads_service.h"
#include "app/options.h"
#include "engine/core/scene.h"
#include "engine/services/settings.h"

namespace qp {

HouseAdsService* AssembleAds(eng::Scene& scene, const eng::Settings& settings, const Options& options);
// The adapter and facade forget the service and every stored callback.
void ReleaseAds();

}  // namespace qp

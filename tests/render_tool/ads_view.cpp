// Ads view: one house ad over the level-1 tower, drawn through the app's engine runtime in a
// window and written as a screenshot. The ad service, adapter and facade run as in the game
// (consent, Init, loads); the card is asked for through ADs as the screens would.
//   interstitial  the promo card, its countdown running
//   rewarded      the rewarded card part-way through the video
//   banner        the banner strip at the bottom over play
//   mrec          the medium rectangle at the centre
//
//   xvfb-run -a -s "-screen 0 1080x1920x24" build/tests/ads_view --ad rewarded --screenshot /tmp/rewarded.png
#include <cstdio>
#include <string>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads/house_ads_service.h"
#include "app/assembly/tower_assembly.h"
#include "engine/core/scene.h"
#include "engine/services/settings.h"
#include "fx/timer_call.h"
#include "tower/road_builder.h"
#include "tower/shape_man.h"
#include "tower/skin_man.h"
#include "view_rig.h"

int main(int argc, char** argv) {
  std::string ad = "interstitial";
  std::string screenshot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--ad")
      ad = argv[i + 1];
    else if (a == "--screenshot")
      screenshot = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: ads_view [--ad interstitial|rewarded|banner|mrec] [--screenshot FILE.png]\n");
      return 2;
    }
  }
  viewtool::ViewRig rig("ads-view");
  if (!rig.Ok()) return 1;
  eng::Scene& scene = rig.Scene();
  scene.CreateObject("Services")->AddComponent<qp::TimerCall>();
  qp::TowerScene tower = qp::AssembleTower(scene, QP_CONTENT_DIR);
  const qp::Skin& skin = tower.skins->SkinForLevel(1);
  tower.builder->Build(1, skin, tower.shapes->GetShape(1));
  rig.Stage({0, 3.2f, 5.2f}, {0, -1.6f, -1.05f}, skin);

  eng::Settings settings;
  settings.Load(std::string(QP_CONTENT_DIR) + "/settings.json");
  auto* service = scene.CreateObject("HouseAds")->AddComponent<qp::HouseAdsService>();
  service->SetConfig(qp::HouseAdsConfig::FromSettings(settings));
  qp::ADs_Applovin::Configure(service, qp::AdUnits::FromSettings(settings));

  qp::ADs::UserConsent(true);
  qp::ADs::Command("set_restricted_user_false");
  qp::ADs::Init(qp::ADType::All, ad == "banner");
  rig.Run(2.0f);  // every first load answered
  bool shown = true;
  if (ad == "interstitial") {
    shown = qp::ADs::ShowInterstitial([] {});
    rig.Run(2.0f);
  } else if (ad == "rewarded") {
    shown = qp::ADs::ShowRewardedVideo([](int) {});
    rig.Run(6.0f);
  } else if (ad == "mrec") {
    qp::ADs::ShowMREC();
    rig.Run(0.5f);
  } else {
    rig.Run(0.5f);
  }
  std::printf("%s: %s\n", ad.c_str(), shown ? "on screen" : "nothing ready");
  const bool saved = rig.Screenshot(screenshot);
  qp::ADs_Applovin::Reset();
  qp::ADs::Reset();
  return saved ? 0 : 1;
}

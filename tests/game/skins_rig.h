// Small scenes for the skin screens on top of SkinsWorld: a BallSkinMan with plain ball
// models (a BallSkin on a root, a lit sphere as its core), the scene's delayed calls, the house
// ads service behind the ad facade (started on demand, videos of one second), and the shop,
// offer and rate-us windows wired by hand with the few widgets each one touches.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "ads/house_ads_service.h"
#include "ads_fixture.h"
#include "ball/ball_skin.h"
#include "ball/ball_skin_man.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mesh_shapes.h"
#include "engine/render/texture_pass.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "fx/sounds_man.h"
#include "fx/timer_call.h"
#include "fx/vibro.h"
#include "screens/shop_item.h"
#include "screens/skin_icon.h"
#include "screens/wnd_rate_us.h"
#include "screens/wnd_shop.h"
#include "screens/wnd_skin_offer.h"
#include "skins_fixture.h"

namespace qptest {

class SkinsRig : public SkinsWorld {
 protected:
  void SetUp() override {
    SkinsWorld::SetUp();
    Launch(eng::DateTime(2026, 5, 1, 10, 0, 0));
    // Pictures are shared for the whole process; each test starts without any.
    qp::SkinIcon::ForgetSharedPictures();
    eng::TexturePasses::Clear();
    eng::Object* managers = scene->CreateObject("Managers");
    managers->AddComponent<qp::TimerCall>();
    qp::ADs::Reset();
    qp::ADs_Applovin::Reset();
    ads = managers->AddComponent<qp::HouseAdsService>();
    skins = managers->AddComponent<qp::BallSkinMan>();
    auto mesh = eng::Mesh::Create(eng::MakeSphere(0.2f, 8, 12));
    auto material = eng::Material::Create(eng::ShaderKind::Lit, "ball");
    for (int i = 0; i < kSkinCount; ++i) {
      eng::Object* model = scene->CreateTemplate("Skin" + std::to_string(i));
      auto* look = model->AddComponent<qp::BallSkin>();
      eng::Object* core = scene->CreateObject("Core", model);
      core->AddComponent<eng::MeshRenderer>(mesh, material);
      look->m_objCore = core;
      skins->m_listBalls.push_back(model);
    }
    canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
  }
  void TearDown() override {
    qp::ADs_Applovin::Reset();
    qp::ADs::Reset();
    qp::SoundsMan::MuteSFX(false);
    qp::Vibro::Mute(false);
    SkinsWorld::TearDown();
  }

  eng::Object* Child(eng::Object* parent, const std::string& name) {
    eng::Object* o = scene->CreateObject(name, parent);
    o->AddComponent<eng::RectTransform>();
    return o;
  }
  eng::UIButton* Button(eng::Object* parent, const std::string& name, const std::string& handler) {
    eng::Object* o = Child(parent, name);
    o->AddComponent<eng::UIImage>();
    auto* b = o->AddComponent<eng::UIButton>();
    b->SetHandler(handler);
    return b;
  }

  // The shop with the widgets it drives; hidden, as the assembly leaves it.
  qp::wndShop* MakeShop() {
    eng::Object* root = Child(canvas, "wndShop");
    root->SetActive(false);
    auto* shop = root->AddComponent<qp::wndShop>();
    shop->m_coreWnd = Child(root, "Core");
    shop->m_grSkins = Child(root, "Grid");
    shop->m_btnRandom = Button(root, "BtnRandom", "wndShop.onClickRandom")->GetObject();
    shop->m_btnMoreCoins = Button(root, "BtnMoreCoins", "wndShop.onClickMoreCoins")->GetObject();
    eng::Object* tabs = Child(root, "Tabs");
    for (int j = 0; j < 2; ++j) Button(tabs, "Tab" + std::to_string(j), "wndShop.onClickSheet");
    shop->m_sheetButtons = tabs;
    shop->m_txtMessage = Child(root, "Message")->AddComponent<eng::UIText>();

    eng::Object* item = scene->CreateTemplate("Item");
    item->AddComponent<eng::RectTransform>();
    item->AddComponent<eng::UIImage>();
    item->AddComponent<eng::UIButton>();
    auto* shopItem = item->AddComponent<qp::ShopItem>();
    shopItem->m_selected = Child(item, "Selected");
    shopItem->m_notSelected = Child(item, "NotSelected");
    eng::Object* progress = Child(item, "Progress");
    shopItem->m_progress = progress;
    shopItem->m_progressImg = Child(progress, "Fill")->AddComponent<eng::UIImage>();
    shopItem->m_txtPrice = Child(Child(item, "Price"), "Text")->AddComponent<eng::UIText>();
    auto* icon = item->AddComponent<qp::SkinIcon>();
    icon->m_image = Child(item, "Icon")->AddComponent<eng::UIImage>();
    icon->m_size = 32;
    shop->m_prefBtnSkin = item;
    return shop;
  }

  // Unlocks skins outside the goals, as a random pick or a gift would.
  void Unlock(std::initializer_list<int> gs) {
    for (int g : gs) S().SetParam("shop_item_unlocked_" + std::to_string(g), 1);
  }
  bool Unlocked(int g) { return qp::wndShop::GetItemProgress(g) >= 1; }

  // The consent step's start of the ads with these states ("rewarded=ready", ...).
  void StartAds(const std::string& states = "interstitial=none,rewarded=ready,banner=none,mrec=none") {
    qp::HouseAdsConfig config;
    config.UseHarnessTiming(1.0f);
    config.ApplyStates(states);
    ads->SetConfig(config);
    qp::ADs_Applovin::Configure(ads, adstest::TestUnits());
    qp::ADs::UserConsent(true);
    qp::ADs::Init(qp::ADType::All, false);
    Frames(3);
  }
  // A shown video plays to its end (the reward) or is closed early.
  void WatchVideo(bool toTheEnd) { ads->ApplyStates(toTheEnd ? "rewarded=ready" : "rewarded=early"); }

  static constexpr int kSkinCount = 24;
  qp::BallSkinMan* skins = nullptr;
  qp::HouseAdsService* ads = nullptr;
  eng::Object* canvas = nullptr;
};

}  // namespace qptest

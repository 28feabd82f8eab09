// The skin offer: its entry conditions in order, the priority list and the fallback to chance,
// the 240 s and 480 s timers on the device clock, the reward, and the model's intro, hop and
// squash on the drawn picture.
#include <gtest/gtest.h>

#include "engine/ui/ui_image.h"
#include "skins_rig.h"

namespace {

using qp::wndSkinOffer;

class SkinOfferTest : public qptest::SkinsRig {
 protected:
  void SetUp() override {
    SkinsRig::SetUp();
    eng::Object* root = Child(canvas, "wndSkinOffer");
    root->SetActive(false);
    offer = root->AddComponent<wndSkinOffer>();
    eng::Object* core = Child(root, "SkinCore");
    icon = core->AddComponent<qp::SkinIcon>();
    icon->m_image = core->AddComponent<eng::UIImage>();
    icon->m_size = 32;
    offer->m_skinCore = core;
    offer->m_btnReward = Button(root, "BtnReward", "wndSkinOffer.onClickReward")->GetObject();
    eng::Object* close = Child(root, "Close");
    close->AddComponent<eng::CanvasGroup>();
    offer->m_btnClose = close;
    S().level(10);
  }
  // Past the 40 s of the launch.
  void Warm() { RunFor(40.1); }
  void WarmWithAds() {
    StartAds();
    Warm();
  }
  int Counter() { return S().GetParamInt("skn0ffr_shwcounter", 0); }

  wndSkinOffer* offer = nullptr;
  qp::SkinIcon* icon = nullptr;
};

TEST_F(SkinOfferTest, EachEntryConditionKeepsTheOfferClosedAndChangesNothing) {
  StartAds();
  RunFor(39.8);
  EXPECT_FALSE(offer->CheckShow());  // too early after the launch
  RunFor(0.2);
  S().level(9);
  EXPECT_FALSE(offer->CheckShow());
  S().level(10);
  S().SetTimer("skn_timer_next", 10);
  EXPECT_FALSE(offer->CheckShow());
  EXPECT_EQ(Counter(), 0);
  EXPECT_FALSE(offer->IsVisible());
}

TEST_F(SkinOfferTest, WithoutAReadyVideoThereIsNoOffer) {
  Warm();
  EXPECT_FALSE(offer->CheckShow());  // the ad service has not started
  StartAds("interstitial=none,rewarded=none,banner=none,mrec=none");
  EXPECT_FALSE(offer->CheckShow());
  EXPECT_EQ(Counter(), 0);
  EXPECT_FALSE(offer->IsVisible());
}

TEST_F(SkinOfferTest, AtLevelTenItShowsAndStartsTheFourMinuteTimer) {
  WarmWithAds();
  ASSERT_TRUE(offer->CheckShow());
  EXPECT_TRUE(offer->IsVisible());
  EXPECT_EQ(offer->SelectedSkin(), 17);
  EXPECT_EQ(Counter(), 1);
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), 240, 0.5);
  offer->onClickClose();
  EXPECT_FALSE(offer->CheckShow());
  clock.Shift(239);
  EXPECT_FALSE(offer->CheckShow());
  clock.Shift(2);
  EXPECT_TRUE(offer->CheckShow());
  EXPECT_EQ(offer->SelectedSkin(), 20);  // skin 17 still locked: the next of the list
}

TEST_F(SkinOfferTest, PriorityListFirstThenChanceAmongTheLocked) {
  EXPECT_EQ(wndSkinOffer::GetRandomSkin({}, 0), -1);
  const std::vector<int> all{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  const int expected[] = {17, 20, 12, 19, 23, 15};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(wndSkinOffer::GetRandomSkin(all, k), expected[k]) << k;
  // 17 and 19 unlocked: 20, 12, 23, 15 remain of the list.
  const std::vector<int> some{12, 13, 14, 15, 16, 18, 20, 21, 22, 23};
  EXPECT_EQ(wndSkinOffer::GetRandomSkin(some, 0), 20);
  EXPECT_EQ(wndSkinOffer::GetRandomSkin(some, 3), 15);
  for (int k = 0; k < 40; ++k) {
    const int c = wndSkinOffer::GetRandomSkin(some, 4);
    EXPECT_NE(std::find(some.begin(), some.end(), c), some.end()) << c;
  }
}

TEST_F(SkinOfferTest, NoLockedSkinOnTheSecondSheetStillCountsTheAttempt) {
  for (int g = 12; g < 24; ++g) S().SetParam("shop_item_unlocked_" + std::to_string(g), 1);
  WarmWithAds();
  EXPECT_FALSE(offer->CheckShow());
  EXPECT_EQ(Counter(), 1);
  EXPECT_FALSE(S().HasTimer("skn_timer_next"));
}

TEST_F(SkinOfferTest, TheRewardUnlocksAndPutsOnTheSkinAndWaitsEightMinutes) {
  WarmWithAds();
  ASSERT_TRUE(offer->CheckShow());
  WatchVideo(false);
  offer->onClickReward();
  RunFor(1.5);  // closed early: nothing changes
  EXPECT_TRUE(offer->IsVisible());
  EXPECT_FALSE(S().HasParam("shop_item_unlocked_17"));
  RunFor(0.5);  // the next video loads
  WatchVideo(true);
  offer->onClickReward();
  RunFor(1.5);
  EXPECT_FALSE(offer->IsVisible());
  EXPECT_TRUE(S().HasParam("shop_item_unlocked_17"));
  EXPECT_EQ(S().skin(), 17);
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), 480, 0.5);
  const auto ok = EventsNamed("REWARDED_OK");
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].params, (qp::Params{{"day", 0}, {"placement", std::string("skin_offer")}}));
  const auto watch = EventsNamed("video_ads_watch");
  ASSERT_EQ(watch.size(), 1u);
  EXPECT_EQ(watch[0].via, "YaMetrica");
  clock.Shift(300);
  EXPECT_FALSE(offer->CheckShow());
}

TEST_F(SkinOfferTest, TheModelSpinsInThenHopsAndSquashesAndGoesOnHide) {
  WarmWithAds();
  ASSERT_TRUE(offer->CheckShow());
  eng::Object* model = offer->SkinModel();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->Parent(), offer->m_skinCore.Get());
  RunFor(1.5);  // the intro is over: the hop governs
  const float t = float(eng::Time::RealTime());
  const float b = 0.1f * std::sin(12 * t);
  EXPECT_NEAR(model->GetTransform().LocalPosition().y, std::abs(120 * std::sin(6 * t)), 1e-3);
  EXPECT_NEAR(model->GetTransform().LocalScale().x, 500 * (1 + b), 1e-2);
  EXPECT_NEAR(model->GetTransform().LocalScale().y, 500 * (1 - b), 1e-2);
  // The picture follows the squash.
  const eng::Vec3 picture = icon->m_image->GetObject()->GetTransform().LocalScale();
  EXPECT_NEAR(picture.y, 1 - b, 1e-3);
  EXPECT_TRUE(icon->m_image->GetTexture());

  offer->onClickClose();
  Frames(1);
  EXPECT_EQ(offer->SkinModel(), nullptr);
  EXPECT_TRUE(offer->m_skinCore->Children().empty());
}

TEST_F(SkinOfferTest, ThePictureIsDrawnAgainOnlyWhileTheModelTurns) {
  WarmWithAds();
  ASSERT_TRUE(offer->CheckShow());
  int drawn = qp::SkinIcon::PicturesDrawn();
  Frames(25);  // the pop (0.1 s), then the spin in: a new picture every frame, into the same texture
  EXPECT_GE(qp::SkinIcon::PicturesDrawn() - drawn, 19);
  ASSERT_EQ(eng::TexturePasses::Pending().size(), 1u);
  EXPECT_EQ(eng::TexturePasses::Pending()[0].target, icon->m_image->GetTexture());
  EXPECT_FALSE(eng::TexturePasses::Pending()[0].items.empty());
  RunFor(1.5);
  drawn = qp::SkinIcon::PicturesDrawn();
  Frames(30);  // the hop and squash only move and scale the picture
  EXPECT_EQ(qp::SkinIcon::PicturesDrawn(), drawn);
}

TEST_F(SkinOfferTest, TheCloseChoiceFadesInAfterTheButtonPulses) {
  WarmWithAds();
  ASSERT_TRUE(offer->CheckShow());
  auto* group = offer->m_btnClose->GetComponent<eng::CanvasGroup>();
  RunFor(0.5);
  EXPECT_FLOAT_EQ(group->Alpha(), 0);
  RunFor(1.0);
  EXPECT_FLOAT_EQ(group->Alpha(), 1);
}

}  // namespace

// The screen controller on the real screens: start-up and consent, restart and smart restart,
// next level and x2, the rewarded continue, the shop and the HUD top bar, and the between-levels
// decision.
#include <gtest/gtest.h>

#include "ads/ads.h"
#include "ads/ads_applovin.h"
#include "app/assembly/skins_assembly.h"
#include "engine/ui/ui_text.h"
#include "screens/game_ui.h"
#include "screens/wnd_game_over.h"
#include "screens/wnd_game_win.h"
#include "screens/wnd_loading.h"
#include "screens/wnd_main_menu.h"
#include "screens/wnd_shop.h"
#include "screens_fixture.h"

namespace {

using qptest::ScreensTest;

using UIProcTest = ScreensTest;

// The loading cover's timing and the services' start are the consent scenarios' (the real
// program); this is what only the screens' rig sees: the lock over the menu and the stored
// first-launch mark.
TEST_F(UIProcTest, FirstLaunchLocksTheMenuUntilConsentIsSettled) {
  qp::UIProc::Callback confirm;
  Launch([&] { s.ui->m_hooks.handleGdpr = [&](qp::UIProc::Callback onConfirmed) { confirm = onConfirmed; }; });
  EXPECT_TRUE(s.mainMenu->IsVisible());
  EXPECT_TRUE(s.gdprLock->ActiveSelf());
  EXPECT_TRUE(St().HasParam("init_ads_delay"));
  Run(5);
  EXPECT_TRUE(s.gdprLock->ActiveSelf()) << "consent not settled: the lock stays";
  ASSERT_TRUE(confirm);
  confirm();
  EXPECT_FALSE(s.gdprLock->ActiveSelf());
}

// Ads start with either answer; consent only changes what is passed to them. Quit ends each round
// so that the next launch initializes the ads again with the other value.
TEST_F(UIProcTest, ConsentHandlerStartsTheAdsWithTheConsentAndNoAgeRestriction) {
  for (bool consent : {true, false}) {
    Launch([&] { s.ui->m_hooks.hasUserConsent = [consent] { return consent; }; });
    EXPECT_TRUE(qp::ADs::IsInitialized());
    EXPECT_EQ(ads->HasUserConsent(), consent);
    EXPECT_FALSE(ads->IsAgeRestrictedUser());
    EXPECT_TRUE(ads->BannerVisible()) << "all formats, banner shown automatically";
    Quit();
  }
}

// Hiding is skipped when the menu is already hidden, but showing is not skipped when it is
// visible: two Show(true) calls add two entries to the trace.
TEST_F(UIProcTest, ShowMainMenuFalseOnAHiddenMenuRunsNoNotification) {
  Launch();
  s.ui->ShowMainMenu(false);
  const size_t shown = Screens("WndMainMenu").size();
  s.ui->ShowMainMenu(false);
  EXPECT_EQ(Screens("WndMainMenu").size(), shown);
  s.ui->ShowMainMenu(true);
  s.ui->ShowMainMenu(true);
  EXPECT_EQ(Screens("WndMainMenu").size(), shown + 2) << "Show(true) on a visible screen notifies again";
}

// The first use on level 4 replays it and remembers the level; the second finds the same level
// remembered and moves on to 5. Each use also adds one to the ad counter, giving 2.
TEST_F(UIProcTest, SmartRestartRestartsFirstAndSkipsTheLevelOnItsSecondUse) {
  adStates = "interstitial=none";  // every continuation runs at once
  Launch();
  St().level(4);
  EXPECT_EQ(s.ui->LastRestartLevel(), -1);
  s.ui->ShowGameOver(false, 12);
  s.ui->onClickSmartRestart();
  EXPECT_EQ(St().level(), 4);
  EXPECT_EQ(LevelStarts(), 1);
  EXPECT_FALSE(s.gameOver->IsVisible());
  EXPECT_TRUE(s.mainMenu->IsVisible());

  s.ui->ShowGameOver(false, 3);
  s.ui->onClickSmartRestart();
  EXPECT_EQ(St().level(), 5) << "the second smart restart on a level plays the next one";
  EXPECT_EQ(LevelStarts(), 2);
  EXPECT_EQ(St().adCounter(), 2) << "both went through the between-levels decision";

  // Plain restarts never skip, and leave the smart-restart level alone.
  s.ui->onClickRestart();
  s.ui->onClickRestart();
  EXPECT_EQ(St().level(), 5);
  EXPECT_EQ(s.ui->LastRestartLevel(), 4);
}

// After a win the HUD keeps 37 and shows the new level with the one after it, 2 and 3. A restart
// after a loss shows 0 and stays on level 2.
TEST_F(UIProcTest, RestartShowsZeroAndNextLevelKeepsTheRunningScore) {
  adStates = "interstitial=none";
  Launch();
  St().scores(37);
  s.ui->ShowWin(1, 37);
  s.ui->onClickNext(false);
  EXPECT_EQ(St().level(), 2);
  EXPECT_EQ(s.hud->m_txtScore->Text(), "37");
  EXPECT_EQ(s.hud->m_txtNumL->Text(), "2");
  EXPECT_EQ(s.hud->m_txtNumR->Text(), "3");
  EXPECT_FALSE(s.gameWin->IsVisible());
  EXPECT_TRUE(s.mainMenu->IsVisible());

  s.ui->ShowGameOver(false, 37);
  EXPECT_EQ(s.hud->m_txtScore->Text(), "") << "the game-over screen blanks the HUD score";
  s.ui->onClickRestart();
  EXPECT_EQ(s.hud->m_txtScore->Text(), "0");
  EXPECT_EQ(St().level(), 2);
}

// The bar rests at y = 0 and hides at kTopHiddenY. Each 0.3 s run gives the slide time to finish,
// which the exact comparisons need.
TEST_F(UIProcTest, ClosingTheShopBringsTheHudTopBarBackOverTheMenu) {
  qp::SkinScreens skins;
  Launch([&] {
    skins = qp::BuildSkinScreens(s.layerScreens, s.layerPopups, "");
    qp::WireSkinScreens(skins, *s.ui, nullptr, s.hud);
  });
  const auto topY = [&] { return s.hud->m_top->GetTransform().LocalPosition().y; };
  Run(0.3);
  EXPECT_EQ(topY(), 0);
  ASSERT_TRUE(Click("WndMainMenu.onClickShop"));
  Run(0.3);
  EXPECT_EQ(topY(), qp::GameUI::kTopHiddenY) << "the shop slides the bar out";
  ASSERT_TRUE(Click("wndShop.onClickClose"));
  Run(0.3);
  EXPECT_FALSE(skins.shop->IsVisible());
  EXPECT_TRUE(s.mainMenu->IsVisible());
  EXPECT_EQ(topY(), 0) << "closing it brings the bar back over the menu";
}

// The doubled reward has its own way to the next level: it does not pass the between-levels
// decision, so the ad counter stays at 5 and no skin offer is tried.
TEST_F(UIProcTest, X2AdvancesTheLevelTwoSecondsAfterTheRewardWithoutAnInterstitial) {
  store.Set("ad_counter", 5);  // past the pacing's first opportunities
  Launch();
  s.ui->ShowMainMenu(false);  // play started
  s.ui->ShowWin(1, 20);
  s.ui->onClickNext(true);
  EXPECT_EQ(St().level(), 1) << "nothing before the reward";
  while (s.gameWin->Coins() == 20 && eng::Time::GameTime() < 5) Frame();
  EXPECT_EQ(s.gameWin->Coins(), 40) << "the reward doubles the figure";
  // 1.98 s is just short of the delay, and the further 0.04 s crosses it at 2.02 s.
  Run(1.98);
  EXPECT_EQ(St().level(), 1);
  EXPECT_FALSE(s.mainMenu->IsVisible());
  Run(0.04);
  EXPECT_EQ(St().level(), 2);
  EXPECT_EQ(LevelStarts(), 1);
  EXPECT_EQ(St().adCounter(), 5) << "no interstitial opportunity";
  EXPECT_EQ(AdEvents("interstitial:show"), 0);
  EXPECT_EQ(Count("SkinOffer.CheckShow"), 0);
  EXPECT_TRUE(s.mainMenu->IsVisible());
  ASSERT_NE(FindEvent("Analytics", "REWARDED_OK"), nullptr);
  EXPECT_EQ(FindEvent("Analytics", "REWARDED_OK")->params,
            qp::Params({{"day", 0}, {"placement", std::string("x2_coins")}}));
}

// A double tap reaches the handlers twice in one frame, before the interstitial the first tap
// asked for is on screen; each way off a result screen runs its continuation once.
struct DoubleTapCase {
  // The first three fields choose the taps; levelAfter and starts are the level and the number of
  // level starts expected once everything has run.
  const char* name;
  bool win;      // the win screen (next) or the game-over screen (restart)
  bool x2First;  // the doubled score was paid before "next"
  int levelAfter, starts;
};
class UIProcDoubleTap : public UIProcTest, public testing::WithParamInterface<DoubleTapCase> {};

// The two taps are made with no frame between them, so the second arrives while the first is still
// being handled. If both continued, a win would end on level 3 instead of 2, or with two level
// starts.
TEST_P(UIProcDoubleTap, TheContinuationRunsOnce) {
  const DoubleTapCase c = GetParam();
  store.Set("ad_counter", 5);  // an interstitial opportunity
  Launch();
  s.ui->ShowMainMenu(false);
  if (c.win) {
    s.ui->ShowWin(1, 20);
    if (c.x2First) {
      s.ui->onClickNext(true);
      // Pays the doubled reward first, so its delayed advance and the following "next" taps would
      // both lead to level 2; only one of them may count.
      WatchAd();
    }
    s.ui->onClickNext(false);
    s.ui->onClickNext(false);
  } else {
    s.ui->ShowGameOver(false, 20);
    s.ui->onClickRestart();
    // The second tap uses the other restart button, so the protection has to be shared by both
    // handlers rather than kept for each one.
    s.ui->onClickSmartRestart();
  }
  // Four seconds outlast the two-second wait after a doubled reward, so a late second advance
  // would show up in the checks.
  Run(4);
  EXPECT_EQ(St().level(), c.levelAfter) << c.name;
  EXPECT_EQ(LevelStarts(), c.starts) << c.name;
  // The next result screen takes taps again.
  s.ui->ShowGameOver(false, 0);
  // One more start shows that opening a result screen makes its buttons work again after the
  // ignored tap.
  s.ui->onClickRestart();
  Run(4);
  EXPECT_EQ(LevelStarts(), c.starts + 1) << c.name;
}

// Tests are named by index because the case names contain spaces, which GoogleTest does not accept
// in test names.
INSTANTIATE_TEST_SUITE_P(Taps, UIProcDoubleTap,
                         testing::Values(DoubleTapCase{"next twice", true, false, 2, 1},
                                         DoubleTapCase{"next after the paid x2", true, true, 2, 1},
                                         DoubleTapCase{"restart twice", false, false, 1, 1}),
                         [](const auto& info) { return std::to_string(info.index); });

// With no rewarded video there is no reward, so the level must not advance; the 3 s run is longer
// than the delay that follows a paid reward.
TEST_F(UIProcTest, X2WithoutAVideoLeavesTheWinScreen) {
  adStates = "rewarded=none";
  Launch();
  s.ui->ShowWin(1, 20);
  s.ui->onClickNext(true);
  Run(3);
  EXPECT_TRUE(s.gameWin->IsVisible());
  EXPECT_EQ(St().level(), 1);
}

// The offer is withdrawn as soon as the video starts, which is what stops a second press, while
// restart stays available. The reward then closes the screen without a level start, and its event
// carries the level, unlike the one for doubled coins.
TEST_F(UIProcTest, ContinueDisablesTheOfferWhenTheVideoStartsAndResumesOnTheReward) {
  Launch();
  s.ui->ShowGameOver(true, 30);
  ASSERT_TRUE(s.gameOver->m_continue->ActiveSelf());
  s.ui->onClickContinue();
  EXPECT_FALSE(s.gameOver->m_continue->ActiveSelf());
  EXPECT_TRUE(s.gameOver->m_restart->ActiveSelf());
  EXPECT_TRUE(s.gameOver->IsVisible());
  // A second press while the video plays starts nothing.
  s.ui->onClickContinue();
  EXPECT_EQ(AdEvents("rewarded:show"), 1);
  EXPECT_EQ(FindEvent("Analytics", "REWARDED_OK"), nullptr);
  WatchAd();
  EXPECT_EQ(LevelStarts(), 0) << "a continue plays on, it builds nothing";
  EXPECT_FALSE(s.gameOver->IsVisible());
  ASSERT_NE(FindEvent("YaMetrica", "video_ads_watch"), nullptr);
  EXPECT_EQ(FindEvent("YaMetrica", "video_ads_watch")->params,
            qp::Params({{"ad_type", std::string("rewarded")}, {"placement", std::string("continue")}}));
  EXPECT_EQ(FindEvent("Analytics", "REWARDED_OK")->params,
            qp::Params({{"day", 0}, {"level", 1}, {"placement", std::string("continue")}}));
}

// The between-levels decision, by what the outside answers.
struct DecisionCase {
  // The fields from level to interstitial set up the situation; nativeShown, continuationAtOnce
  // and offerTried are the outcome expected from it.
  const char* name;
  int level;
  bool canRateInApp;
  bool rateUsOpens;
  bool interstitial;
  bool nativeShown;
  bool continuationAtOnce;
  bool offerTried;
};

class DecisionTest : public ScreensTest, public ::testing::WithParamInterface<DecisionCase> {};

// Only an interstitial holds the continuation back, until it closes; in the other cases it has run
// by the time the call returns. A skin offer is tried only when neither the native prompt nor an
// interstitial was shown.
TEST_P(DecisionTest, ChoosesOnePromptAndRunsTheContinuation) {
  const DecisionCase& c = GetParam();
  // The pacing shows an interstitial from the second opportunity on, and never on the first.
  store.Set("ad_counter", c.interstitial ? 5 : 0);
  Launch([&] {
    auto& h = s.ui->m_hooks;
    h.canRateInApp = [&] { return c.canRateInApp; };
    h.showNativeRate = [this] {
      calls.push_back("NativeRate");
      return true;
    };
    h.rateUsCanShow = [&](bool force) { return c.rateUsOpens; };
    s.ui->m_wndRateUS = s.gameWin;  // any window stands in for the rate-us window here
  });
  St().level(c.level);
  int ran = 0;
  s.ui->onShowInterstitialProc([&] { ++ran; });
  EXPECT_EQ(Count("NativeRate"), c.nativeShown ? 1 : 0);
  EXPECT_EQ(ran, c.continuationAtOnce ? 1 : 0);
  EXPECT_EQ(Count("SkinOffer.CheckShow"), c.offerTried ? 1 : 0);
  if (!c.continuationAtOnce) {
    EXPECT_EQ(AdEvents("interstitial:show"), 1);
    WatchAd();
    EXPECT_EQ(ran, 1) << "the continuation runs when the interstitial closes";
    EXPECT_EQ(Count("SkinOffer.CheckShow"), 0);
  }
  if (c.nativeShown) {
    // rate_showed stores the level at which the prompt appeared, 9 in the case that reaches this,
    // and the repeated call below must not prompt again.
    EXPECT_EQ(St().GetParamInt("rate_showed", 0), c.level);
    ASSERT_NE(FindEvent("Analytics", "SHOW_RATE_US"), nullptr);
    // The platform prompt comes once per installation.
    s.ui->onShowInterstitialProc([&] { ++ran; });
    EXPECT_EQ(Count("NativeRate"), 1);
  }
}

// Levels 8 and 9 mark the edge from which the native prompt is allowed. RateUsOpens also has an
// interstitial due, yet the rate-us window goes first, so no ad plays and the continuation runs at
// once.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecisionTest,
    ::testing::Values(DecisionCase{"NativeAtLevel9", 9, true, false, false, true, true, false},
                      DecisionCase{"NoNativeAtLevel8", 8, true, false, false, false, true, true},
                      DecisionCase{"NoNativeOnThisPlatform", 20, false, false, false, false, true, true},
                      DecisionCase{"RateUsOpens", 20, false, true, true, false, true, true},
                      DecisionCase{"InterstitialShown", 20, false, false, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

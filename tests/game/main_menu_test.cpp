// The main menu on the real layout: the settings panel and switches, the debugging gesture,
// the rate button and the shop badge.
#include <gtest/gtest.h>

#include "engine/ui/ui_selectable.h"
#include "fx/sounds_man.h"
#include "fx/vibro.h"
#include "screens/wnd_game_win.h"
#include "screens/wnd_main_menu.h"
#include "screens_fixture.h"

namespace {

using MainMenuTest = qptest::ScreensTest;

TEST_F(MainMenuTest, SwitchesPersistAtOnceAndTheNextLaunchStartsMuted) {
  // The mute flags are static and survive a launch. Setting them opposite to the stored values
  // shows that Launch really applies the store: without that they would still be true below.
  qp::SoundsMan::MuteSFX(true);
  qp::Vibro::Mute(true);
  Launch();
  EXPECT_FALSE(qp::SoundsMan::SfxMuted()) << "the stored switches apply at first enabling";
  EXPECT_FALSE(qp::Vibro::Muted());
  // A button in an inactive panel can't be clicked, so the settings have to be opened first, as
  // the next line does.
  EXPECT_FALSE(Click("WndMainMenu.onClickMute")) << "inside the closed settings panel";
  ASSERT_TRUE(Click("WndMainMenu.onClickSettings"));
  ASSERT_TRUE(Click("WndMainMenu.onClickMute"));
  ASSERT_TRUE(Click("WndMainMenu.onClickVibro"));
  EXPECT_TRUE(St().muteSFX());
  EXPECT_TRUE(St().muteVibro());
  // Read from the store while the game is still running, so the value was not left to be saved on
  // quitting.
  EXPECT_EQ(store.GetInt("sfx_mute", 0), 1) << "written to the store";

  Quit();
  // Reversed again, this time to unmuted, so the second launch can get its muted state from the
  // store alone.
  qp::SoundsMan::MuteSFX(false);
  qp::Vibro::Mute(false);
  Launch();
  EXPECT_TRUE(qp::SoundsMan::SfxMuted());
  EXPECT_TRUE(qp::Vibro::Muted());
  EXPECT_TRUE(s.mainMenu->m_sfxMute->IsOn());
  EXPECT_FALSE(s.mainMenu->m_settings->ActiveSelf()) << "the panel always starts closed";
}

// The gesture: +100 per panel opening, +10 per sound flip, +1 per vibration flip; the command
// goes out only when a vibration flip brings the counter to exactly 321 within 15 s.
struct GestureCase {
  // Also becomes the ending of the test's name, so it must be unique and made of letters and
  // digits.
  const char* name;
  std::string steps;  // S = settings button, M = sound switch, V = vibration switch
  double startAt;
  bool fires;
};

class GestureTest : public qptest::ScreensTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTest, FiresOnlyOnAVibrationFlipToTheTargetInTime) {
  const GestureCase& c = GetParam();
  Launch();
  // Lets the given time pass before the first step; the case with 15 shows that the limit itself
  // is already too late.
  Run(c.startAt);
  for (char step : c.steps) {
    // The handler and the toggles are driven directly, so sound and vibration can be flipped even
    // while the panel is closed.
    if (step == 'S') s.mainMenu->onClickSettings();
    if (step == 'M') s.mainMenu->m_sfxMute->SetIsOn(!s.mainMenu->m_sfxMute->IsOn());
    if (step == 'V') s.mainMenu->m_vibroMute->SetIsOn(!s.mainMenu->m_vibroMute->IsOn());
  }
  // The debugger's close button can be found when its window is shown, which makes it the sign
  // that the command went out.
  const bool shown = eng::UIButton::FindByHandler("HouseAds.onClickCloseDebugger") != nullptr;
  EXPECT_EQ(shown, c.fires) << "counter " << s.mainMenu->DebuggerCounter();
}

// Of five settings presses the first, third and fifth open the panel: 300, then 320 after two
// sound flips and 321 on the vibration flip, which fires. Four presses open it twice, so the same
// flips end at 221. With "MMVV" the first V fires at 321; the second makes 322 and doesn't take
// the window away.
INSTANTIATE_TEST_SUITE_P(Cases, GestureTest,
                         ::testing::Values(GestureCase{"ThreeOpeningsTwoSoundsOneVibration", "SSSSSMMV", 0, true},
                                           GestureCase{"ClosingsDoNotCount", "SSSSMMV", 0, false},
                                           GestureCase{"TargetReachedBySoundSendsNothing", "SSSSVMM", 0, false},
                                           GestureCase{"PastTheTargetIsSpent", "SSSSSMMVV", 0, true},
                                           GestureCase{"TooLate", "SSSSSMMV", 15, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, RateButtonOpensTheStorePageWhenTheRateWindowDoesNot) {
  Launch();
  s.mainMenu->onClickRateUS();
  EXPECT_EQ(urls, std::vector<std::string>{"https://apps.example.invalid/quarrypop"});
  ASSERT_NE(FindEvent("Analytics", "click_SETTINGS_RATE_US"), nullptr);

  bool forced = false;
  // The assignment is also the return value: the hook records the force flag and, when it is true,
  // answers that the window can show.
  s.ui->m_hooks.rateUsCanShow = [&](bool force) { return forced = force; };
  s.ui->m_wndRateUS = s.gameWin;  // any window stands in for the rate-us window here
  s.mainMenu->onClickRateUS();
  EXPECT_TRUE(forced);
  // The one address is from the first press; the second showed the window and opened no page.
  EXPECT_EQ(urls.size(), 1u);
}

TEST_F(MainMenuTest, BadgeShowsWhileMoreSkinsAreUnlockedThanTheShopLastCounted) {
  // The hook captures this by reference, so changing it later changes what the next ShowMainMenu
  // counts.
  int unlocked = 1;
  Launch([&] { s.ui->m_hooks.shopCheckAvailableItems = [&] { return unlocked; }; });
  EXPECT_FALSE(s.mainMenu->m_btnShopIcon->ActiveSelf()) << "fresh install: one skin, stored 1";
  unlocked = 2;
  // Two unlocked against a stored 1 lights the badge. Showing the menu doesn't update the stored
  // count, so a second showing gives the same result.
  s.ui->ShowMainMenu(true);
  EXPECT_TRUE(s.mainMenu->m_btnShopIcon->ActiveSelf());
  s.ui->ShowMainMenu(true);
  EXPECT_TRUE(s.mainMenu->m_btnShopIcon->ActiveSelf()) << "stays until the shop is opened";
  ASSERT_TRUE(Click("WndMainMenu.onClickShop"));
  EXPECT_FALSE(s.mainMenu->m_btnShopIcon->ActiveSelf());
  // The click hid the badge, but the next showing compares again: 2 against a stored 2 is not
  // more, so it stays hidden.
  St().SetParam("shop_available_items", 2);  // what opening the shop stores
  s.ui->ShowMainMenu(true);
  EXPECT_FALSE(s.mainMenu->m_btnShopIcon->ActiveSelf());
}

TEST_F(MainMenuTest, SettingsButtonTogglesThePanelAndReportsEveryPress) {
  Launch();
  s.mainMenu->onClickSettings();
  EXPECT_TRUE(s.mainMenu->m_settings->ActiveSelf());
  s.mainMenu->onClickSettings();
  EXPECT_FALSE(s.mainMenu->m_settings->ActiveSelf());
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise; both the opening and the closing press must
  // be reported.
  for (const auto& e : events) n += e.name == "click_SETTINGS";
  EXPECT_EQ(n, 2);
  EXPECT_EQ(FindEvent("Analytics", "click_SETTINGS")->params, qp::Params({{"level", 1}, {"day", 0}}));
}

}  // namespace

// The game-over and win screens on the real layout: the continue countdown and its decline,
// the score lines, the medium rectangle, the coin figure, x2 and the social-media button.
#include <gtest/gtest.h>

#include "ads/ads.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_text.h"
#include "screens/wnd_game_over.h"
#include "screens/wnd_game_win.h"
#include "screens_fixture.h"

namespace {

using ResultScreensTest = qptest::ScreensTest;

// Each test launches the game in the fixture, opens a result screen through the UI object,
// advances frames or seconds of game time and reads the screen's objects and labels. Delays are
// checked by stopping just before and just after the moment something should change. Ad
// availability is set in adStates before Launch, or changed later through ApplyStates. Click acts
// as a press and reports whether a reachable button took it, while calling a handler directly
// skips that check.
TEST_F(ResultScreensTest, CountdownShowsSixFirstAndEndsTheOfferBeforeItWouldShowZero) {
  Launch();
  s.ui->ShowGameOver(true, 25);
  const double opened = eng::Time::GameTime();
  qp::WndGameOver& w = *s.gameOver;
  EXPECT_TRUE(w.m_continue->ActiveSelf());
  EXPECT_FALSE(w.m_restart->ActiveSelf());
  Frame();
  EXPECT_EQ(w.m_txtTimer->Text(), "6");
  std::vector<std::string> shown;
  // The limit on game time ends the loop if the countdown sticks, so the test fails instead of
  // hanging.
  while (w.m_continue->ActiveSelf() && eng::Time::GameTime() < 10) {
    // A label is stored only when it differs from the last one, which reduces many frames to one
    // entry per number.
    if (shown.empty() || shown.back() != w.m_txtTimer->Text()) shown.push_back(w.m_txtTimer->Text());
    Frame();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
  EXPECT_TRUE(w.m_restart->ActiveSelf());
  // With the offer over, the time left reads -1 and not 0.
  EXPECT_EQ(w.TimeShow(), -1);
  EXPECT_NEAR(eng::Time::GameTime() - opened, 5.5, 2 * kDt) << "about 5.5 s from the opening";
}

TEST_F(ResultScreensTest, NoVideoOrNoRightToContinueShowsRestartFromTheStart) {
  adStates = "rewarded=none";
  Launch();
  s.ui->ShowGameOver(true, 5);
  EXPECT_FALSE(s.gameOver->m_continue->ActiveSelf());
  EXPECT_TRUE(s.gameOver->m_restart->ActiveSelf());
  // The video is made ready so that the second half depends on the right to continue alone.
  ads->ApplyStates("rewarded=ready");
  Run(0.1);
  ASSERT_TRUE(qp::ADs::HasRewardedVideo());
  s.ui->ShowGameOver(false, 5);
  EXPECT_FALSE(s.gameOver->m_continue->ActiveSelf());
  EXPECT_TRUE(s.gameOver->m_restart->ActiveSelf());
}

TEST_F(ResultScreensTest, DecliningEarlyShowsRestartAtOnceAndTheDeclineButtonStillComesAt1_4s) {
  Launch();
  s.ui->ShowGameOver(true, 5);
  Run(0.5);
  EXPECT_FALSE(Click("WndGameOver.onClickContinueCancel")) << "hidden until 1.4 s";
  // The button cannot be pressed yet, so the handler is called directly to decline early.
  s.gameOver->onClickContinueCancel();
  EXPECT_TRUE(s.gameOver->m_restart->ActiveSelf());
  EXPECT_FALSE(s.gameOver->m_continue->ActiveSelf());
  EXPECT_FALSE(s.gameOver->m_noThanks->ActiveSelf());
  // 0.5 s and 0.95 s make 1.45 s, just past 1.4 s. The button's delay runs from the opening and
  // declining does not cancel it.
  Run(0.95);
  EXPECT_TRUE(s.gameOver->m_noThanks->ActiveSelf());
}

TEST_F(ResultScreensTest, ScoreCountsUpInTheLocalizedFormatAndBestIsTheOneBeforeThisRun) {
  Launch();
  // The stored best is higher than this run's 57, so the two labels cannot be confused.
  St().bestScores(120);
  s.ui->ShowGameOver(false, 57);
  Frame();
  // The label is copied after one frame, while the count is still on its way to 57.
  const std::string early = s.gameOver->m_txtScores->Text();
  Run(0.5);
  EXPECT_NE(early, "SCORE: 57");
  EXPECT_EQ(s.gameOver->m_txtScores->Text(), "SCORE: 57");
  EXPECT_EQ(s.gameOver->m_txtBest->Text(), "BEST: 120");
  // A score of 0 leaves nothing to count up, but the line must still be written over the earlier
  // 57.
  s.ui->ShowGameOver(false, 0);
  Run(0.5);
  EXPECT_EQ(s.gameOver->m_txtScores->Text(), "SCORE: 0");
}

TEST_F(ResultScreensTest, MediumRectangleComesAfter0_64sAndGoesWithTheScreen) {
  Launch();
  s.ui->ShowGameOver(false, 1);
  Run(0.6);
  EXPECT_EQ(AdEvents("mrec:show"), 0);
  // 0.6 s and 0.06 s make 0.66 s, the first stop beyond the 0.64 s delay.
  Run(0.06);
  EXPECT_EQ(AdEvents("mrec:show"), 1);
  Run(0.1);
  EXPECT_TRUE(ads->MRecVisible());
  s.gameOver->Show(false);
  Run(0.1);
  EXPECT_FALSE(ads->MRecVisible());
  // Hidden before 0.64 s: the pending request is cancelled.
  s.ui->ShowGameOver(false, 1);
  Run(0.3);
  s.gameOver->Show(false);
  Run(1);
  // The total is still 1 from the first opening, although 1.3 s have passed since the second.
  EXPECT_EQ(AdEvents("mrec:show"), 1);
}

TEST_F(ResultScreensTest, WinCountsTheCoinFigureAndX2DoublesItThenFadesOut) {
  Launch();
  s.ui->ShowWin(3, 48);
  qp::wndGameWin& w = *s.gameWin;
  EXPECT_TRUE(w.m_btnDouble->ActiveSelf());
  EXPECT_FALSE(w.m_btnNoThanks->ActiveSelf());
  EXPECT_TRUE(w.m_groupNext->ActiveSelf());
  EXPECT_FALSE(w.m_groupDouble->ActiveSelf());
  Run(0.2);
  EXPECT_EQ(w.m_txtCoins->GetTransform().LocalScale().x, 0) << "the figure waits unseen";
  // 0.2 s and 1.0 s reach the 1.2 s at which the no-thanks button appears. A further second lets
  // the figure finish at 48.
  Run(1.0);
  EXPECT_TRUE(w.m_btnNoThanks->ActiveSelf()) << "going on without doubling is offered after 1.2 s";
  Run(1.0);
  EXPECT_EQ(w.m_txtCoins->Text(), "48");
  EXPECT_FLOAT_EQ(w.m_txtCoins->GetTransform().LocalScale().x, 1);

  w.Complete(true);
  EXPECT_FALSE(w.m_btnDouble->ActiveSelf());
  EXPECT_FALSE(w.m_btnNoThanks->ActiveSelf());
  Run(0.45);
  // 48 doubled is 96. At 0.45 s the group is already transparent but the screen still counts as
  // visible. The next 0.1 s passes the 0.5 s mark.
  EXPECT_EQ(w.m_txtCoins->Text(), "96");
  EXPECT_FLOAT_EQ(w.m_coreGroup->Alpha(), 0);
  EXPECT_TRUE(w.IsVisible());
  Run(0.1);
  EXPECT_FALSE(w.IsVisible()) << "hidden 0.5 s after the doubling";

  // Shown again: the group is opaque and the coin back to its size.
  s.ui->ShowWin(4, 0);
  // The fade left the group at alpha 0, so showing the screen has to restore it or the second win
  // would be invisible.
  EXPECT_FLOAT_EQ(w.m_coreGroup->Alpha(), 1);
  EXPECT_EQ(w.m_coin3D->GetTransform().LocalScale(), eng::Vec3(1));
  w.Complete(true);
  Run(0.45);
  // Doubling a prize of nothing stays at 0 and still updates the label.
  EXPECT_EQ(w.m_txtCoins->Text(), "0");
}

TEST_F(ResultScreensTest, SocialButtonFromLevel5UntilPressedOnce) {
  Launch();
  // Level 4 is the last one without the button.
  for (int level : {1, 4}) {
    St().level(level);
    s.ui->ShowWin(level, 1);
    EXPECT_FALSE(s.gameWin->m_instagram->ActiveSelf()) << level;
  }
  St().level(5);
  s.ui->ShowWin(5, 1);
  ASSERT_TRUE(Click("wndGameWin.onClickInstagram"));
  // Comparing the whole list also proves that the page was opened only once.
  EXPECT_EQ(urls, std::vector<std::string>{"https://social.example.invalid/vell"});
  EXPECT_EQ(St().GetParamInt("instagram_pressed", 0), 1);
  EXPECT_FALSE(s.gameWin->m_instagram->ActiveSelf());
  // The event name is matched letter for letter as spelt here, and it must reach both channels.
  EXPECT_NE(FindEvent("Analytics", "click_instargam"), nullptr);
  EXPECT_NE(FindEvent("YaMetrica", "click_instargam"), nullptr);
  // The stored press keeps the button hidden on later wins, although the level is high enough.
  s.ui->ShowWin(6, 1);
  EXPECT_FALSE(s.gameWin->m_instagram->ActiveSelf());
}

TEST_F(ResultScreensTest, HarnessClicksReachOnlyShownButtonsAndMatchTheirArgument) {
  adStates = "interstitial=none,rewarded=early";  // the x2 video is closed before its reward
  Launch();
  EXPECT_FALSE(Click("UIProc.onClickNext", true)) << "the win screen is hidden";
  s.ui->ShowWin(1, 10);
  EXPECT_FALSE(Click("UIProc.onClickNext", false)) << "no thanks comes after 1.2 s";
  EXPECT_FALSE(Click("UIProc.onClickNext", 2)) << "no button has that argument";
  EXPECT_FALSE(Click("NoSuch.handler"));
  // The argument tells two buttons with one handler apart: true is the x2 button, false is no
  // thanks. The video ends without a reward, so the win screen stays open for the second press.
  ASSERT_TRUE(Click("UIProc.onClickNext", true));
  EXPECT_EQ(AdEvents("rewarded:show"), 1);
  Run(1.3);
  ASSERT_TRUE(Click("UIProc.onClickNext", false));
  // Only going on moves the level from 1 to 2; the unrewarded video did not.
  EXPECT_EQ(St().level(), 2);
  EXPECT_FALSE(s.gameWin->IsVisible());
}

}  // namespace

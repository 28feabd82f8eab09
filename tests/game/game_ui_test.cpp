// The HUD on the real layout: progress and score, the tint of the top bar's images, the top
// bar's slide, and the fire bar's show, smoothing and warning.
#include "screens/game_ui.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "screens_fixture.h"

namespace {

using GameUITest = qptest::ScreensTest;

TEST_F(GameUITest, ProgressUpdatesWriteLevelsBarScoreAndAHudEvent) {
  Launch();
  // The bar runs from the current level to the next, so 7 gives the labels 7 and 8.
  St().level(7);
  // Drops what the launch has logged, so the size check below counts only the event of this one
  // update.
  lines.clear();
  s.hud->UpdateUI(1.25f, 42);
  EXPECT_EQ(s.hud->m_txtNumL->Text(), "7");
  EXPECT_EQ(s.hud->m_txtNumR->Text(), "8");
  EXPECT_FLOAT_EQ(s.hud->m_imgBar->FillAmount(), 1.25f) << "used as given";
  EXPECT_EQ(s.hud->m_txtScore->Text(), "42");
  ASSERT_EQ(lines.size(), 1u);
  // No frame runs between the update and this line, so the game time in both strings is the same.
  // The literal check after it pins the field order and number form without relying on Format.
  EXPECT_EQ(lines[0], eng::Trace::Format(eng::Time::GameTime(), "hud", {{"progress", 1.25}, {"score", 42}}));
  EXPECT_NE(lines[0].find(R"("ev":"hud","progress":1.25,"score":42})"), std::string::npos);
}

TEST_F(GameUITest, SetColorTintsOnlyTheCoreChildrenAndKeepsTheirAlpha) {
  Launch();
  std::vector<eng::UIImage*> direct;
  for (eng::Object* child : s.hud->m_core->Children())
    if (auto* img = child->GetComponent<eng::UIImage>()) {
      // Half alpha differs from the 0 passed to SetColor later, so a kept alpha can be told from a
      // copied one.
      img->SetColor(eng::Color(0, 0, 0, 0.5f));
      direct.push_back(img);
    }
  // Keeps the loop below from passing on an empty list.
  ASSERT_GE(direct.size(), 3u);
  // A grandchild image is not visited.
  auto* deep =
      direct[0]->GetObject()->GetScene()->CreateObject("Deep", direct[0]->GetObject())->AddComponent<eng::UIImage>();
  deep->SetColor(eng::Color(0, 0, 0, 1));
  s.hud->SetColor(eng::Color(0.2f, 0.4f, 0.6f, 0));
  for (auto* img : direct) EXPECT_EQ(img->GetColor(), eng::Color(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_EQ(deep->GetColor(), eng::Color(0, 0, 0, 1));
}

TEST_F(GameUITest, HideTopSlidesUpAndTwoCallsQueueOneAfterTheOther) {
  Launch();
  eng::Transform& top = s.hud->m_top->GetTransform();
  // Both calls come before any frame runs. Each move takes 0.2 s, so the checks fall just after
  // the first move, halfway through the second, and after both.
  s.hud->HideTop(true);
  s.hud->HideTop(false);
  Run(0.2 + kDt);
  EXPECT_NEAR(top.LocalPosition().y, qp::GameUI::kTopHiddenY, 1e-3) << "the first move ends";
  Run(0.1);
  EXPECT_GT(top.LocalPosition().y, 0) << "the second move is under way";
  Run(0.15);
  EXPECT_EQ(top.LocalPosition(), eng::Vec3(0));
}

TEST_F(GameUITest, FireBarGrowsFromEmptyWhenShownAndOnlyRecoloursWhileShown) {
  Launch();
  EXPECT_FALSE(s.hud->m_circleBar->ActiveSelf()) << "hidden from the first enabling";
  s.hud->ShowFireBar(true, eng::Color::White());
  s.hud->UpdateFireBar(1);
  Run(0.02 * 3 + 1e-3);
  const float afterThree = s.hud->m_imgCircleBar->FillAmount();
  // From 0 towards 1 the three steps give 0.5, 0.75 and 0.875. The tolerance of 0.13 also admits
  // one step fewer (0.75) or more (0.9375), as frames and fixed steps need not line up.
  EXPECT_NEAR(afterThree, 0.875f, 0.13f) << "half the remaining way per fixed step";
  Run(0.5);
  EXPECT_NEAR(s.hud->m_imgCircleBar->FillAmount(), 1, 1e-4);

  s.hud->ShowFireBar(true, eng::Color::Red());
  EXPECT_NEAR(s.hud->m_imgCircleBar->FillAmount(), 1, 1e-4) << "already shown: the fill stays";
  // The bar has its own alpha of 0.85; the 1 of the given red is not used.
  EXPECT_EQ(s.hud->m_imgCircleBar->GetColor(), eng::Color(1, 0, 0, 0.85f));
  // Hiding and showing again with no frame between resets both fill and target to 0, so an old
  // target cannot refill the new bar.
  s.hud->ShowFireBar(false, eng::Color::White());
  s.hud->ShowFireBar(true, eng::Color::White());
  EXPECT_EQ(s.hud->m_imgCircleBar->FillAmount(), 0);
  EXPECT_EQ(s.hud->m_targetCircleAmount, 0);
}

TEST_F(GameUITest, WarningFollowsItsSwitchAndScoreColourChangesOnlyWhenDifferent) {
  Launch();
  s.hud->ShowWarningFire(true);
  EXPECT_TRUE(s.hud->m_objWarning->ActiveSelf());
  s.hud->ShowWarningFire(false);
  EXPECT_FALSE(s.hud->m_objWarning->ActiveSelf());
  s.hud->SetScoreColor(eng::Color(1, 0.5f, 0, 1), false);
  EXPECT_EQ(s.hud->m_txtScore->GetColor(), eng::Color(1, 0.5f, 0, 1));
  EXPECT_FALSE(s.hud->m_txtScore->Bold());
  // Blue differs by 0.000001, whose square is 1e-12 and so under the limit. The bold switch is
  // applied even though the colour counts as equal.
  s.hud->SetScoreColor(eng::Color(1, 0.5f, 0.000001f, 1), true);
  EXPECT_EQ(s.hud->m_txtScore->GetColor(), eng::Color(1, 0.5f, 0, 1)) << "within 1e-10: counts as equal";
  EXPECT_TRUE(s.hud->m_txtScore->Bold());
}

}  // namespace

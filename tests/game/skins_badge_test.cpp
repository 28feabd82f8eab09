// The main menu's shop badge with the real shop behind it: a goal reached during play badges
// the next main menus until the shop opens, and for good afterwards.
#include <gtest/gtest.h>

#include "app/assembly/ball_assembly.h"
#include "app/assembly/skins_assembly.h"
#include "screens/skin_unlock_sys.h"
#include "screens/wnd_main_menu.h"
#include "screens/wnd_shop.h"
#include "screens_fixture.h"

namespace {

class SkinBadgeTest : public qptest::ScreensTest {
 protected:
  void TearDown() override {
    qp::SkinUnlockSys::Shutdown();
    ScreensTest::TearDown();
  }
  void LaunchWithShop() {
    Launch([this] {
      qp::AssembleBall(*scene, QP_CONTENT_DIR, scene->CreateObject("Managers"));
      skins = qp::BuildSkinScreens(s.layerScreens, s.layerPopups, "https://apps.example.invalid/quarrypop");
      qp::WireSkinScreens(skins, *s.ui, nullptr, s.hud);
    });
  }
  bool Badge() const { return s.mainMenu->m_btnShopIcon->ActiveSelf(); }

  qp::SkinScreens skins;
};

TEST_F(SkinBadgeTest, AGoalReachedInPlayBadgesTheMenuUntilTheShopOpens) {
  LaunchWithShop();
  EXPECT_FALSE(Badge()) << "fresh install: one skin, and the start-up counted it";
  EXPECT_EQ(St().GetParamInt("shop_available_items", 0), 1);

  qp::SkinUnlockSys::Instance();
  St().SetParam("sus_play_total", 49);
  qp::SkinUnlockSys::Instance().GameOver();  // the fiftieth game: skin 4
  s.ui->ShowMainMenu(true);
  EXPECT_TRUE(Badge());
  s.ui->ShowMainMenu(true);
  EXPECT_TRUE(Badge()) << "stays until the shop is opened";

  ASSERT_TRUE(Click("WndMainMenu.onClickShop"));
  EXPECT_FALSE(Badge());
  EXPECT_TRUE(skins.shop->IsVisible());
  EXPECT_EQ(St().GetParamInt("shop_available_items", 0), 2);
  Run(0.5);
  ASSERT_TRUE(Click("wndShop.onClickClose"));
  s.ui->ShowMainMenu(true);
  EXPECT_FALSE(Badge());
}

}  // namespace

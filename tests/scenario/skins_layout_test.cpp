// The skin screens' layouts as built for the game: on every target screen (the 1080 x 1920
// reference, 1080 x 2340, 1242 x 2688 and the 4:3 1536 x 2048) each shown widget lies on the
// screen above the banner ad's strip (131 pixels at the harness's density), and every button is
// a big touch target. The shop is filled with the game's 24 skins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/assembly/ball_assembly.h"
#include "app/assembly/skins_assembly.h"
#include "base/stats.h"
#include "engine/core/main_loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_selectable.h"
#include "fx/effect_proc.h"
#include "screens/shop_item.h"
#include "screens/skin_unlock_sys.h"
#include "screens/wnd_rate_us.h"
#include "screens/wnd_shop.h"
#include "screens/wnd_skin_offer.h"

namespace {

class SkinsLayoutTest : public ::testing::Test {
 protected:
  static constexpr float kBannerPx = 131;
  void SetUp() override {
    char pattern[] = "/tmp/qp-skins-layout-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/store.db"));
    eng::Time::Reset();
    qp::Stats::Init(store, clock, remote);
    loop = std::make_unique<eng::MainLoop>(scene);
    loop->AddSystem(&effects);
    eng::Object* managers = scene.CreateObject("Managers");
    qp::AssembleBall(scene, QP_CONTENT_DIR, managers);
    canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvasComp = canvas->AddComponent<eng::Canvas>();
    skins = qp::BuildSkinScreens(canvas, canvas, "https://apps.example.invalid/quarrypop");
  }
  void TearDown() override {
    loop.reset();
    qp::SkinUnlockSys::Shutdown();
    qp::Stats::Shutdown();
    store.Close();
    std::filesystem::remove_all(m_dir);
  }

  void Settle() {
    for (int i = 0; i < 30; ++i) loop->Frame(0.1f);
  }
  // Lays the screen out on every target and checks what it shows.
  void CheckOnEveryScreen(qp::Window* wnd) {
    for (eng::Vec2 px : {eng::Vec2(1080, 1920), eng::Vec2(1080, 2340), eng::Vec2(1242, 2688), eng::Vec2(1536, 2048)}) {
      SCOPED_TRACE(wnd->TypeName() + std::string(" on ") + std::to_string(int(px.x)) + "x" + std::to_string(int(px.y)));
      canvasComp->UpdateLayout(px);
      std::vector<eng::RectTransform*> rects;
      wnd->GetObject()->GetComponentsInChildren(rects, false);
      int buttons = 0;
      for (eng::RectTransform* r : rects) {
        const eng::UIRect s = r->ScreenRect();
        EXPECT_GE(s.min.x, -0.5f) << r->GetObject()->Name();
        EXPECT_GE(s.min.y, -0.5f) << r->GetObject()->Name();
        EXPECT_LE(s.max.x, px.x + 0.5f) << r->GetObject()->Name();
        EXPECT_LE(s.max.y, px.y + 0.5f) << r->GetObject()->Name();
        const bool fullHeight = s.min.y <= 0.5f && s.max.y >= px.y - 0.5f;  // roots, shades, containers
        if (!fullHeight) {
          EXPECT_LE(s.max.y, px.y - kBannerPx) << r->GetObject()->Name();
        }
        if (auto* b = r->GetObject()->GetComponent<eng::UIButton>(); b && b->IsShownAndClickable()) {
          ++buttons;
          const eng::Vec2 size = r->CanvasRect().Size();
          EXPECT_GE(std::min(size.x, size.y), 110.0f) << b->Handler() << " " << b->HandlerArg();
        }
      }
      EXPECT_GT(buttons, 0);
    }
  }

  std::string m_dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  eng::Scene scene;
  std::unique_ptr<eng::MainLoop> loop;
  qp::EffectSystem effects;
  eng::Object* canvas = nullptr;
  eng::Canvas* canvasComp = nullptr;
  qp::SkinScreens skins;
};

TEST_F(SkinsLayoutTest, ShopSheetsFitEveryScreen) {
  skins.shop->Show(true);
  for (int sheet : {0, 1}) {
    skins.shop->onClickSheet(sheet);
    Settle();  // the panel has slid in, the tab effects are over, cleared items are gone
    ASSERT_EQ(skins.shop->Items().size(), 12u);
    CheckOnEveryScreen(skins.shop);
  }
}

TEST_F(SkinsLayoutTest, OfferFitsEveryScreen) {
  skins.offer->Show(17);
  Settle();
  CheckOnEveryScreen(skins.offer);
}

TEST_F(SkinsLayoutTest, RateUsFitsEveryScreen) {
  skins.rateUs->Show(true);
  skins.rateUs->onClickRate(3);
  CheckOnEveryScreen(skins.rateUs);
}

}  // namespace

// Skin pictures: made only when a screen that shows them is on screen, drawn by the render
// device (the null one here: no pixels), one shared picture per skin and look that later fills
// of the shop reuse, and a turning model redrawn only while it turns.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/null_device.h"
#include "engine/render/render_system.h"
#include "engine/render/texture_pass.h"
#include "skins_rig.h"

namespace {

class SkinIconTest : public qptest::SkinsRig {
 protected:
  void SetUp() override {
    SkinsRig::SetUp();
    device.SetRecording(true);
    render.SetDrawableSize(1080, 1920);
    loop->AddSystem(&render);
  }
  void TearDown() override {
    loop->RemoveSystem(&render);
    SkinsRig::TearDown();
  }
  static eng::Texture* Picture(qp::ShopItem* item) {
    return item->GetObject()->GetComponent<qp::SkinIcon>()->m_image->GetTexture().get();
  }
  std::vector<eng::Texture*> Pictures(qp::wndShop* shop) {
    std::vector<eng::Texture*> out;
    for (qp::ShopItem* item : shop->Items()) out.push_back(Picture(item));
    return out;
  }

  eng::NullDevice device;
  eng::RenderSystem render{device};
};

TEST_F(SkinIconTest, EachSkinsPictureIsMadeOnceWhenTheShopShowsItAndReusedByLaterFills) {
  const int drawn = qp::SkinIcon::PicturesDrawn();
  qp::wndShop* shop = MakeShop();
  shop->Show(true);  // what UIProc does at start-up: the items are filled, nothing is shown
  shop->Show(false);
  Frames(3);
  EXPECT_EQ(qp::SkinIcon::PicturesDrawn(), drawn);
  EXPECT_EQ(device.TexturePasses(), 0);
  ASSERT_EQ(shop->Items().size(), 12u);
  EXPECT_EQ(Picture(shop->Items()[0]), nullptr);

  shop->Show(true);
  Frames(1);
  EXPECT_EQ(qp::SkinIcon::SharedPictures(), 12u);
  const std::vector<eng::Texture*> first = Pictures(shop);
  for (size_t k = 0; k < first.size(); ++k) {
    ASSERT_NE(first[k], nullptr) << k;
    EXPECT_TRUE(first[k]->IsTarget());
    EXPECT_TRUE(first[k]->Pixels().empty());  // headless: no pixel work at all
    EXPECT_EQ(first[k]->DrawCount(), 1) << k;
    EXPECT_EQ(shop->Items()[k]->GetObject()->GetComponent<qp::SkinIcon>()->m_image->GetColor(), eng::Color::White());
  }
  EXPECT_EQ(std::set<eng::Texture*>(first.begin(), first.end()).size(), 12u);
  RunFor(1);  // the selected skin's pop and spin are over

  shop->onClickSheet(1);
  Frames(1);
  const std::vector<eng::Texture*> second = Pictures(shop);
  shop->onClickSheet(0);
  Frames(1);
  EXPECT_EQ(Pictures(shop), first);
  shop->onClickSheet(1);
  Frames(1);
  EXPECT_EQ(Pictures(shop), second);
  EXPECT_EQ(qp::SkinIcon::SharedPictures(), 24u);
  for (eng::Texture* t : second) EXPECT_EQ(t->DrawCount(), 1);
  for (eng::Texture* t : first) EXPECT_EQ(t->DrawCount(), 1);
}

TEST_F(SkinIconTest, ASpinningShopModelDrawsItsOwnPictureEachFrameAndNoneOnceStill) {
  Unlock({1});
  qp::wndShop* shop = MakeShop();
  shop->Show(true);
  Frames(1);
  RunFor(1);
  shop->onClickItem(1);  // selects it: a pop (0.33 s) and a half-second spin
  RunFor(0.36);
  const int before = device.TexturePasses();
  Frames(10);
  EXPECT_GE(device.TexturePasses() - before, 9);
  eng::Texture* spinning = Picture(shop->Items()[1]);
  EXPECT_GE(spinning->DrawCount(), 9);
  RunFor(1);
  const int still = device.TexturePasses();
  Frames(30);
  EXPECT_EQ(device.TexturePasses(), still);
}

// The picture's view is measured from the model's own parts, whatever its root's placement:
// the skin offer measures its model on the first frame of a pop-in that starts from scale 0.
TEST_F(SkinIconTest, TheViewFitsTheModelWhateverItsRootsScale) {
  eng::Object* model = scene->Instantiate(skins->m_listBalls[0].Get(), canvas);
  model->SetActive(true);
  model->GetTransform().SetLocalPosition({30, -40, 0});
  for (float scale : {1.0f, 500.0f, 0.0f}) {
    model->GetTransform().SetLocalScale(eng::Vec3(scale));
    EXPECT_NEAR(qp::SkinIconRenderer::Extent(model), 0.2f, 1e-3f) << "root scale " << scale;
  }
}

}  // namespace

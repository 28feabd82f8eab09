// The gift box: which skin a gift gives, the opening steps by their times (onDelay1 at 2 s
// releases the model, onDelay2 one second later ends the level and unlocks and selects the
// skin), the way through the shop hook, no gift left, and the box's and model's bobbing.
#include <gtest/gtest.h>

#include <set>

#include "bonus_rig.h"

namespace {

using bonus_test::BonusRig;
using eng::Object;
using eng::Vec3;
using qp::GiftBoxProc;

class GiftTest : public BonusRig {
 protected:
  // Writes the same keys that the gift search reads when no shop is linked. Call it before Build
  // or OpenGift, so that the choice sees them.
  void Unlock(std::initializer_list<int> items) {
    for (int g : items) S().SetParam("shop_item_unlocked_" + std::to_string(g), 1);
  }
  GiftBoxProc* Gift() const { return stage.stack->m_objGift->GetComponent<GiftBoxProc>(); }
};

TEST_F(GiftTest, GiftIsTheFirstLockedSkinOfPageOneAfterItsFirstThree) {
  struct Case {
    std::set<int> unlocked;
    int gift;
  };
  // The search runs from 15 to 23 and takes the first locked skin. With 15 and 17 unlocked it
  // stops at the gap, 16; with 15 to 22 unlocked only the last one, 23, is left.
  const std::vector<Case> cases = {
      {{}, 15},
      {{12, 13, 14, 15}, 16},
      {{15, 16, 17, 18, 19, 20, 21, 22, 23}, -1},  // only 12, 13 and 14 locked: no gift
      {{15, 17}, 16},
      {{1, 2, 3, 15, 16, 17, 18, 19, 20, 21, 22}, 23},
  };
  for (const Case& c : cases) {
    // Fresh keys for each case.
    for (int g = 0; g < 24; ++g) S().DeleteParam("shop_item_unlocked_" + std::to_string(g));
    for (int g : c.unlocked) Unlock({g});
    EXPECT_EQ(GiftBoxProc::HasGifts(), c.gift) << "case with " << c.unlocked.size() << " unlocked";
  }
  // With the shop linked its progress decides.
  qp::BonusLinks::shopItemProgress = [](int g) { return g < 20 ? 1.0f : 0.5f; };
  // The last case left the key of skin 20 set, yet 20 is the answer: the linked progress overrides
  // the stored keys, and anything below 1 counts as locked.
  EXPECT_EQ(GiftBoxProc::HasGifts(), 20);
}

TEST_F(GiftTest, OpeningReleasesTheModelAtTwoSecondsAndEndsTheLevelWithTheSkinAtThree) {
  // Makes 17 the expected gift. Skin 3 is the worn one, so a change of selection will show.
  Unlock({15, 16});
  S().skin(3);
  Build();
  GiftBoxProc* gift = Gift();
  Object* box = gift->m_box.Get();
  Object* lid = gift->m_boxTop.Get();
  gift->OpenGift();
  // The waits add up from OpenGift: the checks fall at 0.4, 1.4, 1.9, 2.1, 2.9, 3.1 and 4.1 s, on
  // either side of the steps at 2 and 3 s.
  Seconds(0.4);
  EXPECT_NEAR(box->GetTransform().LocalScale().y, 0.7f, 0.02f) << "squashed";
  Seconds(1.0);
  EXPECT_NEAR(box->GetTransform().LocalPosition().y, 4.0f, 0.01f) << "jumped";
  EXPECT_TRUE(lid->ActiveSelf());
  Seconds(0.5);  // 1.9 s
  EXPECT_FALSE(gift->m_skinObj) << "nothing before onDelay1";
  Seconds(0.2);  // 2.1 s
  ASSERT_TRUE(gift->m_skinObj) << "the model is out";
  EXPECT_EQ(gift->m_selectedSkinId, 17);
  EXPECT_EQ(gift->m_skinObj->Name(), "Skin17");
  EXPECT_EQ(gift->m_skinObj->Parent(), gift->GetObject());
  EXPECT_EQ(gift->m_skinObj->Children().size(), 1u) << "with its shine";
  EXPECT_TRUE(finishes.empty());
  // The model is already visible, but nothing is selected until the second step.
  EXPECT_EQ(S().skin(), 3);
  Seconds(0.8);  // 2.9 s
  EXPECT_TRUE(finishes.empty()) << "the level ends one second after the release";
  Seconds(0.2);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(S().skin(), 17);
  EXPECT_TRUE(S().HasParam("shop_item_unlocked_17"));
  EXPECT_EQ(ShownSkin(), "Skin17") << "the ball put the new skin on";
  // The search reads the keys afresh, so the unlock of 17 that was just stored moves it to 18.
  EXPECT_EQ(GiftBoxProc::HasGifts(), 18) << "the next gift moves on";
  Seconds(1.0);
  EXPECT_FALSE(lid->ActiveSelf()) << "the lid flew off";
  bool logged1 = false, logged2 = false;
  for (const auto& l : logs) {
    logged1 |= l == "GiftBoxProc: onDelay_1";
    logged2 |= l == "GiftBoxProc: onDelay_2";
  }
  EXPECT_TRUE(logged1 && logged2);
}

TEST_F(GiftTest, WithTheShopLinkedTheUnlockGoesThroughIt) {
  std::vector<int> unlocked;
  // No progress on any item makes the first candidate, 15, the gift.
  qp::BonusLinks::shopItemProgress = [](int) { return 0.0f; };
  qp::BonusLinks::shopUnlockItem = [&](int g) { unlocked.push_back(g); };
  Build();
  Gift()->OpenGift();
  Seconds(3.1);
  EXPECT_EQ(unlocked, (std::vector<int>{15}));
  // Only the unlock is handed to the shop; the selection is still stored by the gift itself.
  EXPECT_EQ(S().skin(), 15);
  EXPECT_FALSE(S().HasParam("shop_item_unlocked_15")) << "the shop stores its own keys";
}

TEST_F(GiftTest, NoGiftLeftStillPlaysTheBoxAndEndsTheLevel) {
  // The whole range from 15 to 23, so the search returns -1.
  Unlock({15, 16, 17, 18, 19, 20, 21, 22, 23});
  S().skin(4);
  Build();
  const std::string shown = ShownSkin();
  GiftBoxProc* gift = Gift();
  gift->OpenGift();
  Seconds(3.1);
  EXPECT_EQ(gift->m_selectedSkinId, -1);
  EXPECT_FALSE(gift->m_skinObj);
  // The level must end without a gift too, or the player would be stuck at the box. The selected
  // skin and the one on the ball stay as they were.
  EXPECT_EQ(finishes.size(), 1u);
  EXPECT_EQ(S().skin(), 4);
  EXPECT_EQ(ShownSkin(), shown);
  EXPECT_NEAR(gift->m_box->GetTransform().LocalPosition().y, 4.0f, 0.01f) << "the box still jumped";
}

TEST_F(GiftTest, BoxSinksThenBobsAndTheModelRisesThenBobsForEver) {
  Build();
  GiftBoxProc* gift = Gift();
  gift->OpenGift();
  // Just after the release at 2 s, the earliest point at which the model exists to be fetched.
  Seconds(2.05);
  Object* model = gift->m_skinObj.Get();
  ASSERT_NE(model, nullptr);
  // Released where the box stands after its jump, then 1.6 up.
  const float risen = 4.0f + 1.6f;
  Seconds(0.5);
  EXPECT_NEAR(model->GetTransform().LocalScale().x, 6.0f, 0.01f);
  // Now at 3.15 s, past the end of the sinking at about 3 s, so the samples below hold only the
  // bobbing.
  Seconds(0.6);  // box: 1 s down by 3 from 4
  const float boxBase = 1.0f;
  // Start values beyond any real height, so the first sample replaces them all.
  float lo = 1e9f, hi = -1e9f, mlo = 1e9f, mhi = -1e9f;
  // Sampled on each frame, over a span long enough for both box and model to reach their top and
  // bottom.
  for (int i = 0; i < 240; ++i) {
    Frames(1);
    const float y = gift->m_box->GetTransform().LocalPosition().y;
    const float my = model->GetTransform().LocalPosition().y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    mlo = std::min(mlo, my);
    mhi = std::max(mhi, my);
  }
  EXPECT_NEAR(lo, boxBase - 0.25f, 0.02f);
  EXPECT_NEAR(hi, boxBase + 0.25f, 0.02f);
  // The model swings 0.36 to each side of 5.6, so between about 5.24 and 5.96. The width and the
  // middle are checked apart, so a wrong swing and a wrong resting height fail on different lines.
  EXPECT_NEAR(mhi - mlo, 0.72f, 0.03f);
  EXPECT_NEAR((mhi + mlo) * 0.5f, risen, 0.03f);
}

}  // namespace

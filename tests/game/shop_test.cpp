// The skin shop on a small scene: unlock state and its reports, the sheets with their tabs,
// arrows and random button, the item states, the fixed order and the timing of the random
// pick, the message line, and what opening and closing the shop switch.
#include <gtest/gtest.h>

#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "skins_rig.h"

namespace {

using qp::ShopItem;
using qp::wndShop;

// These tests call the shop's handlers directly and let game time pass with RunFor, then check
// three things: the stored progress behind S(), the reported events and the objects shown on the
// items. Skin numbers run on across sheets of twelve, so sheet 1 holds skins 12 to 23, while
// Marks() and the lists of locked skins are read by position. A random pick takes time: the skin
// is unlocked and selected only after the last step of a run of highlights, so most checks depend
// on how long the test has waited.
class ShopTest : public qptest::SkinsRig {
 protected:
  void SetUp() override {
    SkinsRig::SetUp();
    shop = MakeShop();
  }
  // What UIProc does at start-up, then opens the shop for the player.
  void StartAndOpen() {
    // No frame runs between these calls, so a test begins at the very moment of opening, before
    // any slide or timed step has moved on.
    shop->Show(true);
    shop->Show(false);
    shop->Show(true);
  }
  std::string Message() const { return shop->m_txtMessage->Text(); }
  bool Shown(const eng::Ref<eng::Object>& o) const { return o->ActiveSelf(); }
  // "S" selected, "u" unlocked not selected, "L" locked (progress shown), per position.
  std::string Marks() const {
    // The progress mark is tested first. During a random run a highlighted skin has it hidden, so
    // 'S' can then stand for a skin that is still locked.
    std::string out;
    for (ShopItem* item : shop->Items()) {
      if (item->m_progress->ActiveSelf())
        out += 'L';
      else
        out += item->m_selected->ActiveSelf() ? 'S' : 'u';
    }
    return out;
  }
  int Count(const std::string& name) { return int(EventsNamed(name).size()); }

  wndShop* shop = nullptr;
};

TEST_F(ShopTest, FreshInstallHasOnlyTheDefaultSkinAndCountsIt) {
  StartAndOpen();
  EXPECT_EQ(Marks(), "SLLLLLLLLLLL");
  EXPECT_EQ(S().GetParamInt("shop_available_items", -1), 1);
  EXPECT_TRUE(Shown(shop->m_btnRandom));
  EXPECT_FALSE(Shown(shop->m_btnMoreCoins));
  EXPECT_EQ(Message(), "PLAY MORE TO UNLOCK ALL");
  // The default skin is reported once, however often the shop opens.
  shop->Show(false);
  // This is the third opening, and the count below must still be one.
  shop->Show(true);
  EXPECT_EQ(Count("skin_unlock"), 1);
}

TEST_F(ShopTest, GoalUnlocksAreReportedOnceAndUnlockItemRecountsTheFirstSheet) {
  S().bestScores(520);  // skins 1 and 3
  EXPECT_EQ(wndShop::CheckAvailableItems(), 3);
  // The repeated call must give the same total and add no reports: the three expected below are
  // skins 0, 1 and 3.
  EXPECT_EQ(wndShop::CheckAvailableItems(), 3);
  const auto reports = EventsNamed("skin_unlock");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[1].params, (qp::Params{{"skin", 1}, {"reason", std::string("achive")}}));
  EXPECT_EQ(reports[2].via, "YaMetrica");

  wndShop::UnlockItem(7);
  EXPECT_EQ(S().GetParamInt("shop_available_items", -1), 4);
  wndShop::UnlockItem(13);  // second sheet: counted there, not in the menu's figure
  EXPECT_EQ(S().GetParamInt("shop_available_items", -1), 4);
  EXPECT_EQ(wndShop::CheckAvailableItems(1), 1);
}

TEST_F(ShopTest, LockedListsAscendAndPastTheSkinListEverythingIsLocked) {
  Unlock({0, 1, 2, 12, 13, 15});
  // The 99 shows that the call appends to the list and does not clear it first.
  std::vector<int> locked{99};
  EXPECT_TRUE(wndShop::HasLockedItems(1, locked));
  EXPECT_EQ(locked, (std::vector<int>{99, 14, 16, 17, 18, 19, 20, 21, 22, 23}));
  std::vector<int> beyond;
  EXPECT_TRUE(wndShop::HasLockedItems(2, beyond));
  EXPECT_EQ(beyond.size(), 12u);
  // Together with 0, 1 and 2 from above this completes positions 0 to 11, the whole first sheet.
  Unlock({3, 4, 5, 6, 7, 8, 9, 10, 11});
  EXPECT_FALSE(wndShop::HasLockedItems(0));
}

TEST_F(ShopTest, RandomPickFollowsTheFixedOrderThenChance) {
  struct Case {
    std::vector<int> items;
    int position;
  };
  // The result is a position in the given list, not a skin number. For {13, 11, 8} it is 2,
  // because skin 8 comes before the other two, however the list is sorted.
  for (const Case& c : {Case{{2, 4, 5}, 0}, Case{{3, 4, 14}, 2}, Case{{13, 11, 8}, 2}, Case{{6, 12, 13}, 1}}) {
    EXPECT_EQ(wndShop::GetRandomItem(c.items), c.position);
  }
  // None of these is in the fixed order, so the pick is random and only its range can be checked.
  const std::vector<int> none{1, 3, 6, 7, 10};
  for (int k = 0; k < 50; ++k) {
    const int p = wndShop::GetRandomItem(none);
    ASSERT_GE(p, 0);
    ASSERT_LT(p, 5);
  }
}

TEST_F(ShopTest, SuccessiveRandomPicksUnlockTheirSkinsInOrder) {
  // Unlocking the five skins outside the fixed order leaves 2, 4, 5, 8, 9 and 11, so each of the
  // six rounds has a known result.
  Unlock({1, 3, 6, 7, 10});
  StartAndOpen();
  std::vector<int> picked;
  for (int round = 0; round < 6; ++round) {
    shop->RandomProc();
    RunFor(2.0);
    picked.push_back(S().skin());
  }
  EXPECT_EQ(picked, (std::vector<int>{2, 4, 5, 9, 8, 11}));
  for (int g : picked) EXPECT_TRUE(Unlocked(g));
  EXPECT_FALSE(Shown(shop->m_btnRandom));  // nothing left to pick on this sheet
  const auto random = EventsNamed("RANDOM_SKIN");
  ASSERT_EQ(random.size(), 6u);
  EXPECT_EQ(*random[3].params.Find("skin"), qp::ParamValue(9));
  // A finished pick selects its skin, and that is reported as a tap on an item would be.
  EXPECT_EQ(Count("SELECT_SHOP_ITEM"), 6);
}

TEST_F(ShopTest, ThreeLockedSkinsMakeAnEightStepRunThatUnlocksAfterItsLastStep) {
  // Locked 3, 5 and 9: 5 leads the fixed order among them and sits at position 1.
  Unlock({1, 2, 4, 6, 7, 8, 10, 11});
  StartAndOpen();
  shop->RandomProc();  // locked 3, 5, 9: n = 3, pos = 1, 3 + 1 + 1 appended, 8 steps
  // The two waits bracket the last step: at 1.12 s nothing is stored yet, at 1.18 s the skin is
  // both unlocked and selected.
  RunFor(1.12);
  EXPECT_FALSE(Unlocked(5));
  EXPECT_EQ(S().skin(), 0);
  RunFor(0.06);
  EXPECT_TRUE(Unlocked(5));
  EXPECT_FALSE(Unlocked(3));
  EXPECT_FALSE(Unlocked(9));
  EXPECT_EQ(S().skin(), 5);
  EXPECT_EQ(Marks(), "uuuLuSuuuLuu");
}

TEST_F(ShopTest, HighlightsMarkLockedSkinsAsSelectedDuringTheRun) {
  Unlock({1, 2, 4, 6, 7, 8, 10, 11});
  StartAndOpen();
  shop->RandomProc();
  RunFor(0.2);  // step 1 (at 0.1625 s) highlights list[1] = 5; skin 4 is unlocked
  // Positions 3, 4 and 5: a locked skin not highlighted at this step, an unlocked one the run
  // leaves alone, and the highlighted one, which is not unlocked yet.
  EXPECT_EQ(Marks().substr(3, 3), "LuS");
  EXPECT_EQ(Marks()[9], 'L');
}

TEST_F(ShopTest, TheThirdSheetNeverUnlocksByARandomPick) {
  StartAndOpen();
  // With false the arrow goes to the next sheet, so three clicks from sheet 0 would reach 3
  // without the clamp.
  shop->onClickLeft(false);
  shop->onClickLeft(false);
  shop->onClickLeft(false);  // clamped
  EXPECT_EQ(shop->CurrentSheet(), 2);
  EXPECT_TRUE(shop->Items().empty());  // no skins past the list
  // HasLockedItems(2) does report twelve locked positions, yet a pick here must end without an
  // event or an unlock.
  shop->RandomProc();
  RunFor(3);
  EXPECT_EQ(Count("RANDOM_SKIN"), 0);
  EXPECT_EQ(wndShop::CheckAvailableItems(2), 0);
}

TEST_F(ShopTest, ArrowsKeepTheRandomButtonWhileTabsUpdateIt) {
  StartAndOpen();
  ASSERT_TRUE(Shown(shop->m_btnRandom));
  shop->onClickLeft(false);
  EXPECT_EQ(shop->CurrentSheet(), 1);
  // The arrow leaves the button as sheet 0 had it. Reaching the same sheet by its tab, below,
  // works the state out afresh and hides it.
  EXPECT_TRUE(Shown(shop->m_btnRandom));
  shop->onClickSheet(1);
  EXPECT_FALSE(Shown(shop->m_btnRandom));
  shop->onClickSheet(0);
  EXPECT_TRUE(Shown(shop->m_btnRandom));
}

TEST_F(ShopTest, TabsTakeGreenForTheSheetOnShowAndGreyOtherwise) {
  StartAndOpen();
  auto tint = [&](int j) {
    return shop->m_sheetButtons->Children()[size_t(j)]->GetComponent<eng::UIButton>()->NormalColor();
  };
  EXPECT_EQ(tint(0), eng::Color(58 / 255.0f, 185 / 255.0f, 20 / 255.0f, 1));
  EXPECT_EQ(tint(1), eng::Color(0.65f, 0.65f, 0.65f, 1));
  shop->onClickSheet(1);
  EXPECT_EQ(tint(0), eng::Color(0.65f, 0.65f, 0.65f, 1));
  // The tint changes at once, but the size is animated and needs time to settle at 0.4 for the
  // open tab and 0.3 for the other.
  RunFor(1);
  EXPECT_FLOAT_EQ(shop->m_sheetButtons->Children()[1]->GetTransform().LocalScale().x, 0.4f);
  EXPECT_FLOAT_EQ(shop->m_sheetButtons->Children()[0]->GetTransform().LocalScale().x, 0.3f);
}

TEST_F(ShopTest, TappingALockedSkinShowsItsGoalAndAnUnlockedOneSelectsIt) {
  S().level(12);
  StartAndOpen();
  shop->onClickItem(5);
  EXPECT_EQ(Message(), "Complete 70 levels!\n12/70");
  EXPECT_EQ(S().skin(), 0);
  RunFor(3.1);
  EXPECT_EQ(Message(), "");

  Unlock({4});
  // Unlock alone does not select anything. The click stores the skin and moves the mark, so skin 0
  // turns from 'S' to 'u'.
  shop->onClickItem(4);
  EXPECT_EQ(S().skin(), 4);
  EXPECT_EQ(Marks().substr(0, 5), "uLLLS");
  const auto select = EventsNamed("SELECT_SHOP_ITEM");
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0].params, (qp::Params{{"item", 4}, {"level", 12}, {"day", 0}}));

  shop->onClickSheet(1);
  // The argument is the skin number across sheets: 17 is position 5 of sheet 1.
  shop->onClickItem(17);  // no goal: an empty line
  EXPECT_EQ(Message(), "");
}

TEST_F(ShopTest, SelectingPopsAndSpinsTheModelOnce) {
  Unlock({4});
  StartAndOpen();
  shop->onClickItem(4);
  eng::Object* model = shop->Items()[4]->GetObject()->FindChild("Model");
  ASSERT_NE(model, nullptr);
  auto* fx = model->GetComponent<qp::EffectProc>();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->EffectCount(), 3u);
  shop->onClickItem(4);  // still running: nothing more is queued
  EXPECT_EQ(fx->EffectCount(), 3u);
  // The effects run one after the other and end at about 0.83 s, so they are still going at 0.7 s
  // and over at 0.9 s.
  RunFor(0.7);  // the pop (0.33 s), then the turn (0.5 s)
  EXPECT_TRUE(fx->HasEffects());
  RunFor(0.2);
  EXPECT_FALSE(fx->HasEffects());
  EXPECT_FLOAT_EQ(model->GetTransform().LocalScale().x, shop->m_objScale);
}

TEST_F(ShopTest, ClickedItemButtonsReachTheShopByTheirHandler) {
  Unlock({2});
  StartAndOpen();
  auto* button = eng::UIButton::FindByHandler("wndShop.onClickItem", "2");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(S().skin(), 2);
}

TEST_F(ShopTest, OpenMutesSoundAndVibrationAndCloseRestoresTheStoredSwitches) {
  // Only sound is switched off in the stored settings. Closing must therefore leave it muted and
  // bring vibration back, which a plain unmute of both would get wrong.
  S().muteSFX(true);
  StartAndOpen();
  EXPECT_TRUE(qp::SoundsMan::SfxMuted());
  EXPECT_TRUE(qp::Vibro::Muted());
  shop->onClickClose();
  EXPECT_FALSE(shop->IsVisible());
  EXPECT_TRUE(qp::SoundsMan::SfxMuted());
  EXPECT_FALSE(qp::Vibro::Muted());
}

TEST_F(ShopTest, PanelSlidesInFromBelow) {
  StartAndOpen();
  // Checked before any frame has run, while the panel is still at its starting offset.
  EXPECT_EQ(shop->m_coreWnd->GetTransform().LocalPosition(), eng::Vec3(0, -900, 0));
  RunFor(0.2);
  EXPECT_EQ(shop->m_coreWnd->GetTransform().LocalPosition(), eng::Vec3(0));
}

TEST_F(ShopTest, NoVideoMeansPleaseWaitAndNothingElse) {
  StartAds("interstitial=none,rewarded=none,banner=none,mrec=none");
  StartAndOpen();
  RunFor(3.1);
  shop->onClickRandom();
  EXPECT_EQ(Message(), "PLEASE WAIT!");
  RunFor(2);
  EXPECT_EQ(Count("RANDOM_SKIN"), 0);
  EXPECT_EQ(wndShop::CheckAvailableItems(), 1);
}

TEST_F(ShopTest, AWatchedVideoPaysTheRandomPick) {
  StartAds();
  StartAndOpen();
  shop->onClickRandom();
  RunFor(1.2);  // the video
  const auto paid = EventsNamed("REWARDED_OK");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].params, (qp::Params{{"day", 0}, {"placement", std::string("skin_random")}}));
  // The pick is reported when its run starts. The skin itself is checked only after the further
  // two seconds the run needs.
  EXPECT_EQ(Count("RANDOM_SKIN"), 1);
  RunFor(2);
  EXPECT_TRUE(Unlocked(2));  // the first of the fixed order
  EXPECT_EQ(S().skin(), 2);
}

TEST_F(ShopTest, APickPaidOnTheSecondSheetIsNoted) {
  StartAds();
  StartAndOpen();
  shop->onClickSheet(1);
  shop->onClickRandom();
  // Covers the video and the whole run after it.
  RunFor(3.2);
  EXPECT_EQ(S().GetParamInt("urand_sheet2", 0), 1);
  // Skin 14 comes first in the fixed order among those of this sheet, although 12 and 13 are
  // locked too.
  EXPECT_TRUE(Unlocked(14));
}

}  // namespace

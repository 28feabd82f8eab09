// The coin award: 40 coins from a point to the counter, appearing in pairs, gone 0.4 s after
// their flight starts; the stored total at once and the label counting up after 0.9 s; a second
// award queued behind the first; the counter hidden only when asked.
#include "screens/coins_proc.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_text.h"
#include "fx/effects.h"
#include "screens/coin_fly_fx.h"
#include "skins_rig.h"

namespace {

using eng::Vec3;

class CoinsTest : public qptest::SkinsRig {
 protected:
  void SetUp() override {
    SkinsRig::SetUp();
    root = Child(canvas, "Coins");
    coins = root->AddComponent<qp::CoinsProc>();
    fly = root->AddComponent<qp::CoinFlyFx>();
    eng::Object* coin = scene->CreateTemplate("Coin");
    coin->AddComponent<eng::RectTransform>();
    fly->m_prefCoin = coin;
    coins->m_coinsFX = fly;
    panel = Child(root, "Panel");
    coins->m_coins = panel;
    coins->m_coinImg = Child(panel, "Icon");
    coins->m_dummyCoin = Child(panel, "Goal");
    coins->m_dummyCoin->GetTransform().SetLocalPosition(Vec3(-400, 700, 0));
    coins->m_txtCoins = Child(panel, "Count")->AddComponent<eng::UIText>();
    Frames(1);
  }
  std::vector<eng::Object*> Flying() const {
    std::vector<eng::Object*> out;
    for (eng::Object* c : root->Children())
      if (c->Name() == "Coin(Clone)" || c->Name() == "Coin") out.push_back(c);
    return out;
  }
  std::string Label() const { return coins->m_txtCoins->Text(); }

  eng::Object* root = nullptr;
  eng::Object* panel = nullptr;
  qp::CoinsProc* coins = nullptr;
  qp::CoinFlyFx* fly = nullptr;
};

TEST_F(CoinsTest, FortyCoinsAppearInPairsAndAllShrinkAwayAfterTheirFlight) {
  coins->StartCoinsFX(300, Vec3(100, -200, 0), 0, false);
  std::vector<eng::Object*> flying = Flying();
  ASSERT_EQ(flying.size(), 40u);
  // Coins 0 and 1 within 0.05 s of the first step, coin 39 within 0.145 s.
  Frames(1);
  RunFor(0.05);
  EXPECT_FLOAT_EQ(flying[0]->GetTransform().LocalScale().x, 1.0f);
  EXPECT_FLOAT_EQ(flying[1]->GetTransform().LocalScale().x, 1.0f);
  RunFor(0.1);
  EXPECT_FLOAT_EQ(flying[39]->GetTransform().LocalScale().x, 1.0f);
  // Each coin is watched until it is destroyed: it must have shrunk away first.
  std::vector<eng::Ref<eng::Object>> refs(flying.begin(), flying.end());
  std::vector<float> lastScale(refs.size(), 1.0f);
  for (int frame = 0; frame < 150; ++frame) {
    for (size_t i = 0; i < refs.size(); ++i)
      if (refs[i]) lastScale[i] = refs[i]->GetTransform().LocalScale().x;
    Frames(1);
  }
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_FALSE(refs[i]) << "coin " << i << " is destroyed once it has shrunk away, not left behind";
    EXPECT_FLOAT_EQ(lastScale[i], 0.0f) << "coin " << i << " was destroyed before it had shrunk away";
  }
  EXPECT_TRUE(Flying().empty());
}

TEST_F(CoinsTest, TheTotalIsStoredAtOnceWhileTheLabelCountsLater) {
  S().coins(50);
  coins->StartCoinsFX(300, Vec3(0), 0, false);
  EXPECT_EQ(S().coins(), 350);
  EXPECT_EQ(Label(), "50");
  RunFor(0.88);
  EXPECT_EQ(Label(), "50");
  RunFor(0.3);
  const int shown = std::stoi(Label());
  EXPECT_GT(shown, 50);
  EXPECT_LT(shown, 350);
  RunFor(0.6);
  EXPECT_EQ(Label(), "350");
}

TEST_F(CoinsTest, ASecondAwardCountsBehindTheFirst) {
  coins->StartCoinsFX(300, Vec3(0), 0, false);
  RunFor(1.0);
  coins->StartCoinsFX(100, Vec3(0), 0, false);
  EXPECT_EQ(S().coins(), 400);
  RunFor(0.75);  // the first count has just ended; the second waits its 0.9 s behind the taps
  EXPECT_EQ(Label(), "300");
  RunFor(2.5);
  EXPECT_EQ(Label(), "400");
}

TEST_F(CoinsTest, TheCounterHidesOnlyWhenAsked) {
  coins->StartCoinsFX(300, Vec3(0), 0, false);
  EXPECT_FALSE(coins->IsInvoking("_hideCounter"));
  coins->StartCoinsFX(300, Vec3(0), 0, true);
  EXPECT_TRUE(coins->IsInvoking("_hideCounter"));
}

TEST_F(CoinsTest, UpdateCounterCountsFromAShownNumberAndSetsOtherTextAtOnce) {
  S().coins(120);
  coins->m_txtCoins->SetText("abc");
  coins->UpdateCounter();
  EXPECT_EQ(Label(), "120");
  coins->m_txtCoins->SetText("20");
  coins->UpdateCounter();
  RunFor(0.8);
  EXPECT_EQ(Label(), "120");
}

}  // namespace

// The rate-us window: when it may open, that it opens once per installation, the stars and the
// confirm button, the store page on five stars (the URL opener in record mode), and its events.
#include <gtest/gtest.h>

#include "engine/platform/url_opener.h"
#include "skins_rig.h"

namespace {

using qp::WndRateUS;

// Builds the window by hand under the rig's canvas: a hidden root, five star images and a confirm
// button that starts disabled, so a test can see a rating enable it. The URL opener is put in
// record mode, and tests read what it recorded instead of a browser opening.
class RateUsTest : public qptest::SkinsRig {
 protected:
  void SetUp() override {
    SkinsRig::SetUp();
    eng::Object* root = Child(canvas, "WndRateUS");
    root->SetActive(false);
    wnd = root->AddComponent<WndRateUS>();
    wnd->m_storeUrl = "https://apps.example.invalid/details?id=quarrypop";
    eng::Object* stars = Child(root, "Stars");
    for (int i = 0; i < 5; ++i) Child(stars, "Star")->AddComponent<eng::UIImage>();
    wnd->m_stars = stars;
    rate = Button(root, "BtnRate", "WndRateUS.onClickRateUS");
    rate->SetInteractable(false);
    wnd->m_btnRateUs = rate->GetObject();
    eng::UrlOpener::Instance().SetMode(eng::UrlOpener::Mode::Record);
    // The opener is a shared instance, so its list may already hold entries from an earlier test;
    // Opened() counts only those added after this point.
    recordedBefore = eng::UrlOpener::Instance().Recorded().size();
  }
  size_t Opened() const { return eng::UrlOpener::Instance().Recorded().size() - recordedBefore; }
  float StarAlpha(int i) const {
    return wnd->m_stars->Children()[size_t(i)]->GetComponent<eng::UIImage>()->GetColor().a;
  }

  WndRateUS* wnd = nullptr;
  eng::UIButton* rate = nullptr;
  size_t recordedBefore = 0;
};

TEST_F(RateUsTest, OpensUnforcedOnlyFromTheRemoteLevelAndForcedAlways) {
  struct Case {
    int level;
    bool force, canShow;
  };
  // Levels 98 and 99 sit on either side of the threshold, while level 1 with force shows that
  // forcing skips the level check. No case calls Show, which would store the shown flag and turn
  // later answers false.
  for (const Case c : {Case{98, false, false}, Case{99, false, true}, Case{1, true, true}, Case{150, false, true}}) {
    S().level(c.level);
    EXPECT_EQ(WndRateUS::CanShow(c.force), c.canShow) << c.level << " " << c.force;
  }
}

TEST_F(RateUsTest, OnceShownItNeverOpensAgain) {
  wnd->Show(true);
  EXPECT_EQ(S().GetParamInt("rateus_is_showed", 0), 1);
  wnd->onClickClose();
  EXPECT_FALSE(wnd->IsVisible());
  EXPECT_FALSE(WndRateUS::CanShow(true));
  // The flag has to come from the persisted store here, and it outranks force.
  Launch(eng::DateTime(2026, 6, 1, 9, 0, 0));  // a later launch
  EXPECT_FALSE(WndRateUS::CanShow(true));
  const auto closes = EventsNamed("RATE_WND_CLICK_CLOSE");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].params, (qp::Params{{"day", 0}, {"level", 1}}));
}

TEST_F(RateUsTest, StarsLightUpToTheChosenOneAndEnableTheConfirmButton) {
  wnd->Show(true);
  EXPECT_FALSE(rate->IsShownAndClickable());
  wnd->onClickRate(3);
  EXPECT_TRUE(rate->IsShownAndClickable());
  // Ratings count from 1 but star indices from 0, so a rating of 3 lights indices 0, 1 and 2 and
  // leaves 3 and 4 at 0.36.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(StarAlpha(i), i < 3 ? 1.0f : 0.36f) << i;
}

TEST_F(RateUsTest, OnlyFiveStarsOpenTheStorePage) {
  for (int stars : {4, 5}) {
    SCOPED_TRACE(stars);
    // Each pass expects exactly one event of each name, so those of the four-star pass must go
    // first.
    events.clear();
    const size_t before = Opened();
    wnd->Show(true);
    wnd->onClickRate(stars);
    wnd->onClickRateUS();
    EXPECT_FALSE(wnd->IsVisible());
    EXPECT_EQ(Opened() - before, stars == 5 ? 1u : 0u);
    const auto rated = EventsNamed("RATE_WND_RATE_US");
    ASSERT_EQ(rated.size(), 1u);
    EXPECT_EQ(rated[0].params, (qp::Params{{"day", 0}, {"level", 1}, {"stars", stars}}));
    const auto clicks = EventsNamed("click_rate_us");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].via, "YaMetrica");
  }
  EXPECT_EQ(eng::UrlOpener::Instance().Recorded().back(), wnd->m_storeUrl);
}

}  // namespace

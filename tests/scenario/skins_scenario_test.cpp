// The skin screens in the real game, headless: goal unlocks at their thresholds, the main
// menu's badge until the shop opens, the fixed order of random picks, the skin offer between
// levels with its timer, the rate-us window once per installation, and no native review here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_run.h"

namespace {

using nlohmann::ordered_json;
using qptest::HarnessRun;
using qptest::RunResult;

// Every run starts past the terms popup, on a fixed date, with a fixed seed.
std::vector<std::string> Args(const HarnessRun& h, const std::string& preset, const std::string& script,
                              std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--seed", "7", "--now", "2026-05-04T10:00:00"};
  ordered_json p = ordered_json::parse(preset);
  p["cons"] = 1;
  args.insert(args.end(), {"--preset", h.WriteFile("preset.json", p.dump())});
  if (!script.empty()) args.insert(args.end(), {"--script", h.WriteFile("script.jsonl", script)});
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string Line(double at, const std::string& body) { return "{\"at\":" + std::to_string(at) + "," + body + "}\n"; }
std::string Click(double at, const std::string& target) { return Line(at, "\"click\":\"" + target + "\""); }
std::string Click(double at, const std::string& target, const std::string& arg) {
  return Line(at, "\"click\":\"" + target + "\",\"arg\":" + arg);
}

// Store writes of one key, in order.
std::vector<ordered_json> Writes(const RunResult& r, const std::string& key) { return r.Events("store", "key", key); }
std::vector<ordered_json> Shown(const RunResult& r, const std::string& screen) {
  std::vector<ordered_json> out;
  for (const auto& e : r.Events("screen", "name", screen))
    if (e["visible"] == true) out.push_back(e);
  return out;
}
std::vector<int> SkinUnlocks(const RunResult& r, const std::string& reason) {
  std::vector<int> out;
  for (const auto& e : r.Events("analytics", "name", "skin_unlock"))
    if (e["via"] == "YaMetrica" && e["params"]["reason"] == reason) out.push_back(e["params"]["skin"].get<int>());
  return out;
}

TEST(SkinsScenario, LevelSeventyOneUnlocksTheSeventyLevelsSkinAndSeventyDoesNot) {
  for (int level : {70, 71}) {
    SCOPED_TRACE(level);
    HarnessRun h;
    RunResult r = h.Run(Args(h, "{\"curr_level\": " + std::to_string(level) + "}", "", {"--seconds", "1"}));
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The shop is shown and hidden at start-up: the goal unlocks are counted there.
    const std::vector<int> achieved = SkinUnlocks(r, "achive");
    const bool unlocked = std::find(achieved.begin(), achieved.end(), 5) != achieved.end();
    EXPECT_EQ(unlocked, level == 71);
    EXPECT_EQ(Writes(r, "an_item_unlocked_5").size(), level == 71 ? 1u : 0u);
    ASSERT_FALSE(Writes(r, "shop_available_items").empty());
    EXPECT_EQ(Writes(r, "shop_available_items").back()["value"], level == 71 ? 2 : 1);
  }
}

TEST(SkinsScenario, ABadgeUnlockDuringPlayStaysUntilTheShopOpens) {
  // 49 games played of 50: the crash early in level 1 unlocks skin 4; restart shows the main
  // menu again, which counts the new unlock (its badge) before the shop records it.
  HarnessRun h;
  const std::string script = Line(1, "\"press\":true") + Line(12, "\"press\":false") +
                             Click(14, "UIProc.onClickSmartRestart") + Click(17, "WndMainMenu.onClickShop") +
                             Click(19, "wndShop.onClickClose");
  RunResult r = h.Run(
      Args(h, R"({"sus_first": 1, "sus_play_total": 49})", script, {"--seconds", "20", "--ads", "interstitial=none"}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto menus = Shown(r, "WndMainMenu");
  ASSERT_GE(menus.size(), 2u);
  // Reported when the menu came back (the badge's count), stored when the shop opened.
  const auto reported = Writes(r, "an_item_unlocked_4");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_GE(reported[0]["t"].get<double>(), menus[1]["t"].get<double>());
  const auto counts = Writes(r, "shop_available_items");
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back()["value"], 2);
  EXPECT_GE(counts.back()["t"].get<double>(), 17.0);
}

TEST(SkinsScenario, SuccessiveRandomPicksFollowTheFixedOrder) {
  HarnessRun h;
  std::string script = Click(1, "WndMainMenu.onClickShop");
  for (int k = 0; k < 6; ++k) script += Click(2 + 3.0 * k, "wndShop.onClickRandom");
  const std::string preset =
      R"({"shop_item_unlocked_1": 1, "shop_item_unlocked_3": 1, "shop_item_unlocked_6": 1, "shop_item_unlocked_7": 1, "shop_item_unlocked_10": 1})";
  RunResult r = h.Run(Args(h, preset, script, {"--seconds", "22", "--ads", "rewarded=ready"}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<std::string> order;
  for (const auto& e : r.Events("store"))
    if (e["key"].get<std::string>().rfind("shop_item_unlocked_", 0) == 0) order.push_back(e["key"]);
  EXPECT_EQ(order, (std::vector<std::string>{"shop_item_unlocked_2", "shop_item_unlocked_4", "shop_item_unlocked_5",
                                             "shop_item_unlocked_9", "shop_item_unlocked_8", "shop_item_unlocked_11"}));
  EXPECT_EQ(SkinUnlocks(r, "random"), (std::vector<int>{2, 4, 5, 9, 8, 11}));
  const auto skins = Writes(r, "skin");
  ASSERT_FALSE(skins.empty());
  EXPECT_EQ(skins.back()["value"], 11);
}

// Dies on the first wall (hold from the start), then restarts through the between-levels step.
// The first smart restart of a level plays it again; a second one would move on.
std::string CrashAndRestart(double at) {
  return Line(at, "\"press\":true") + Line(at + 8, "\"press\":false") + Click(at + 9, "UIProc.onClickSmartRestart");
}

RunResult RunOffer(HarnessRun& h, int level, const std::string& script, double seconds) {
  return h.Run(Args(h, "{\"curr_level\": " + std::to_string(level) + "}", script,
                    {"--seconds", std::to_string(seconds), "--ads", "interstitial=none,rewarded=ready"}));
}

TEST(SkinsScenario, TheOfferNeedsLevelTenAndFortySecondsOfPlay) {
  struct Case {
    int level;
    double crashAt;
    bool offered;
  };
  for (const Case c : {Case{9, 41, false}, Case{10, 41, true}, Case{10, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.crashAt));
    HarnessRun h;
    RunResult r = RunOffer(h, c.level, CrashAndRestart(c.crashAt), c.crashAt + 11);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(r.Events("click", "target", "UIProc.onClickSmartRestart").size(), 1u);
    const auto offers = Shown(r, "wndSkinOffer");
    EXPECT_EQ(offers.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(Writes(r, "skn0ffr_shwcounter").size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_NEAR(offers[0]["t"].get<double>(), c.crashAt + 9, 0.05);
      EXPECT_EQ(Writes(r, "n_timer_skn_timer_next").size(), 1u);
    }
  }
}

TEST(SkinsScenario, AfterAnOfferNoneComesForFourMinutes) {
  HarnessRun h;
  // Offer at 50; the next decision (at 69, moving on to level 11) falls within the timer; the
  // device clock then jumps past it, and the decision at 89 offers again.
  const std::string script = CrashAndRestart(41) + Click(53, "wndSkinOffer.onClickClose") + CrashAndRestart(60) +
                             Line(75, "\"clock\":241") + CrashAndRestart(80);
  RunResult r = RunOffer(h, 10, script, 91);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.Events("click", "target", "UIProc.onClickSmartRestart").size(), 3u);
  const auto offers = Shown(r, "wndSkinOffer");
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_NEAR(offers[0]["t"].get<double>(), 50, 0.05);
  EXPECT_NEAR(offers[1]["t"].get<double>(), 89, 0.05);
  EXPECT_EQ(Writes(r, "skn0ffr_shwcounter").size(), 2u);
}

TEST(SkinsScenario, ARewardedOfferUnlocksItsSkin) {
  HarnessRun h;
  const std::string script = CrashAndRestart(41) + Click(52, "wndSkinOffer.onClickReward");
  RunResult r =
      h.Run(Args(h, R"({"curr_level": 12})", script, {"--seconds", "56", "--ads", "interstitial=none,rewarded=ready"}));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Writes(r, "shop_item_unlocked_17").size(), 1u);
  ASSERT_FALSE(Writes(r, "skin").empty());
  EXPECT_EQ(Writes(r, "skin").back()["value"], 17);
  const auto hidden = r.Events("screen", "name", "wndSkinOffer");
  ASSERT_FALSE(hidden.empty());
  EXPECT_EQ(hidden.back()["visible"], false);
}

TEST(SkinsScenario, TheRateUsWindowOpensOncePerInstallation) {
  HarnessRun h;
  const std::string script = Click(1, "WndMainMenu.onClickSettings") + Click(1.5, "WndMainMenu.onClickRateUS") +
                             Click(2.5, "WndRateUS.onClickRate", "5") + Click(3, "WndRateUS.onClickRateUS") +
                             Click(4, "WndMainMenu.onClickRateUS");
  RunResult first = h.Run(Args(h, "{}", script, {"--seconds", "5"}));
  ASSERT_EQ(first.exitCode, 0) << first.stderrText;
  EXPECT_EQ(Shown(first, "WndRateUS").size(), 1u);
  // Five stars open the store page; the menu's second press finds the window spent and opens it too.
  EXPECT_EQ(first.Events("url").size(), 2u);

  RunResult again = h.Run(Args(
      h, "{}", Click(1, "WndMainMenu.onClickSettings") + Click(1.5, "WndMainMenu.onClickRateUS"), {"--seconds", "3"}));
  ASSERT_EQ(again.exitCode, 0) << again.stderrText;
  EXPECT_TRUE(Shown(again, "WndRateUS").empty());
}

// This platform has no native review: from the level where a phone would ask for one, the wins go
// on to the game's own prompts and the interstitials instead, and nothing records a native prompt.
TEST(SkinsScenario, WithoutANativeReviewTheWinsFromItsLevelGoOnToTheInterstitial) {
  HarnessRun h;
  RunResult r =
      h.Run({"--seed", "1", "--preset", h.TermsAnswered(R"({"curr_level": 9})"), "--seconds", "50", "--autoplay"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_FALSE(r.Events("game", "call", "onFinish").empty());
  EXPECT_GE(r.Events("game", "call", "onFinish").back()["level"].get<int>(), 10) << "won levels 9 and 10";
  EXPECT_TRUE(Writes(r, "rate_showed").empty());
  EXPECT_TRUE(r.Events("analytics", "name", "SHOW_RATE_US").empty());
  EXPECT_FALSE(r.Events("ad", "event", "shown").empty()) << "an interstitial between levels";
}

}  // namespace

// The consent flow and the quality check in the real program: the first launch's popup holds
// every outside service and the loading cover, later launches go straight on, the platform
// form step needs the network, the privacy-options button follows the form's record, and the
// first launch's frame-rate check lowers the quality once on slow frames and never runs again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness_run.h"

using qptest::HarnessRun;
using qptest::RunResult;

namespace {

double TimeOf(const nlohmann::ordered_json& e) { return e["t"].get<double>(); }

// Game time of the first consent step of that name, or -1.
double StepTime(const RunResult& r, const std::string& step) {
  // Callers compare the whole step list with Steps() first, since the -1 of a missing step would
  // satisfy an upper bound such as EXPECT_LT.
  auto steps = r.Events("consent", "step", step);
  return steps.empty() ? -1 : TimeOf(steps.front());
}

// Keeps trace order, so comparing the result with a list checks the order of the steps and that no
// extra step happened.
std::vector<std::string> Steps(const RunResult& r) {
  std::vector<std::string> out;
  for (const auto& e : r.Events("consent")) out.push_back(e["step"].get<std::string>());
  return out;
}

// Events that only a started outside service produces.
std::vector<nlohmann::ordered_json> ServiceEvents(const RunResult& r) {
  // Analytics events are traced with different "via" values; only "delivered" counts here, because
  // an event can be logged without having reached the client. The ad loads are appended after
  // them, so the list is not sorted by time.
  auto out = r.Events("analytics", "via", "delivered");
  for (const auto& e : r.Events("ad", "event", "load")) out.push_back(e);
  return out;
}

// The outside services started, and none of them before `from`: the analytics client received
// events and the ad service loaded.
void ExpectServicesStartFrom(const RunResult& r, double from) {
  // Each service is checked for presence on its own: the merged list would hide one missing
  // service behind the other, and the loop below passes on an empty list.
  EXPECT_FALSE(r.Events("analytics", "via", "delivered").empty()) << "the analytics client heard nothing";
  EXPECT_FALSE(r.Events("ad", "event", "load").empty()) << "the ad service loaded nothing";
  for (const auto& e : ServiceEvents(r)) EXPECT_GE(TimeOf(e), from) << e.dump();
}

// One hiding event anywhere in the run is enough; a trace without any event for the cover gives
// false.
bool LoadingHidden(const RunResult& r) {
  for (const auto& e : r.Events("screen", "name", "wndLoading"))
    if (!e["visible"].get<bool>()) return true;
  return false;
}

std::string Script(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(ConsentScenario, FirstLaunchWaitsForThePopupAndStartsNothingBefore) {
  {
    // This run has its own HarnessRun because stored data carries over between runs of the same
    // one; the accepting run below must be a first launch too.
    HarnessRun h;
    auto r = h.Run({"--seconds", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Steps(r), std::vector<std::string>{"popup_shown"});
    // The streamed message is evaluated only when the check fails, so front() is never taken from
    // an empty list.
    EXPECT_TRUE(ServiceEvents(r).empty()) << ServiceEvents(r).front().dump();
    EXPECT_FALSE(LoadingHidden(r)) << "the loading cover stays until consent is settled";
    EXPECT_TRUE(r.Events("store", "key", "cons").empty());
  }
  HarnessRun h;
  const std::string script =
      h.WriteFile("s.jsonl", Script({R"({"at":3.0,"click":"GDPRWindowController.onClickAccept"})"}));
  auto r = h.Run({"--seconds", "6", "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Steps(r), (std::vector<std::string>{"popup_shown", "accepted", "settled"}));
  EXPECT_DOUBLE_EQ(StepTime(r, "popup_shown"), 0.0);
  EXPECT_DOUBLE_EQ(StepTime(r, "accepted"), 3.0);
  const double settled = StepTime(r, "settled");
  // Settling may come some frames after the click, so it gets a window of half a second instead of
  // an exact time.
  EXPECT_GE(settled, 3.0);
  EXPECT_LT(settled, 3.5);
  ExpectServicesStartFrom(r, settled);
  auto cons = r.Events("store", "key", "cons");
  ASSERT_EQ(cons.size(), 1u);
  EXPECT_EQ(cons[0]["value"], 1);
  // The loading cover is up before the menu shows and goes 0.3 s after consent is settled.
  std::vector<std::string> calls;
  // Each call becomes the window name plus "+" for shown or "-" for hidden, which lets one search
  // find a particular change of a window.
  for (const auto& e : r.Events("screen"))
    calls.push_back(e["name"].get<std::string>() + (e["visible"].get<bool>() ? "+" : "-"));
  // A call that is not found gives calls.size(), which is why the next line first makes sure the
  // cover was shown at all.
  const auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
  ASSERT_LT(at("wndLoading+"), calls.size());
  EXPECT_LT(at("wndLoading+"), at("WndMainMenu+")) << "the cover is up before the menu shows";
  ASSERT_TRUE(LoadingHidden(r));
  // The last event of the cover is its hiding; with consent settled at 3.0 s it would be expected
  // at 3.3 s. The ASSERT before it also keeps back() off an empty list.
  EXPECT_NEAR(TimeOf(r.Events("screen", "name", "wndLoading").back()), settled + 0.3, 0.02);
}

TEST(ConsentScenario, TheBuiltInPlayerAcceptsThePopupAndTheServicesStartAfter) {
  HarnessRun h;
  // With no script, both the popup and the platform form must be answered by autoplay; otherwise
  // "settled" would never follow "form_shown".
  auto r = h.Run({"--seconds", "4", "--autoplay", "--cmp", "required"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Steps(r), (std::vector<std::string>{"popup_shown", "accepted", "form_shown", "settled"}));
  const double settled = StepTime(r, "settled");
  // Rules out the -1 of a missing step, which would make the lower bound below meaningless.
  ASSERT_GT(settled, 0);
  ExpectServicesStartFrom(r, settled);
}

TEST(ConsentScenario, LaterLaunchGoesStraightOn) {
  HarnessRun h;
  const std::string script =
      h.WriteFile("s.jsonl", Script({R"({"at":0.5,"click":"GDPRWindowController.onClickAccept"})"}));
  // The first launch only stores the answer; the second run uses the same HarnessRun and therefore
  // finds it.
  ASSERT_EQ(h.Run({"--seconds", "1", "--script", script}).exitCode, 0);
  auto r = h.Run({"--seconds", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Steps(r), std::vector<std::string>{"settled"});
  EXPECT_LT(StepTime(r, "settled"), 0.2);
  // Having no event for the cover is fine, and so is a first event that hides it; only a first
  // event that shows it fails.
  EXPECT_TRUE(r.Events("screen", "name", "wndLoading").empty() ||
              !r.Events("screen", "name", "wndLoading").front()["visible"].get<bool>())
      << "a later launch never shows the loading cover";
  EXPECT_FALSE(r.Events("screen", "name", "WndMainMenu").empty()) << "it goes straight to the menu";
}

TEST(ConsentScenario, ThePlatformFormNeedsTheNetworkAndHoldsStartUpWhileShown) {
  const std::string accept = R"({"at":1.0,"click":"GDPRWindowController.onClickAccept"})";
  {
    HarnessRun h;
    const std::string script = h.WriteFile("s.jsonl", Script({accept}));
    // The form is required here but the network is off, so the step is skipped: settling follows
    // the click at 1.0 s within 0.2 s and no form record is written.
    auto r = h.Run({"--seconds", "3", "--cmp", "required", "--network", "off", "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Steps(r), (std::vector<std::string>{"popup_shown", "accepted", "settled"}));
    EXPECT_LT(StepTime(r, "settled"), 1.2);
    EXPECT_TRUE(r.Events("store", "key", "cmpwas").empty());
  }
  HarnessRun h;
  const std::string script =
      h.WriteFile("s.jsonl", Script({accept, R"({"at":4.0,"click":"ConsentFormScreen.onClickConsent"})"}));
  auto r = h.Run({"--seconds", "5", "--cmp", "required", "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Steps(r), (std::vector<std::string>{"popup_shown", "accepted", "form_shown", "settled"}));
  EXPECT_GE(StepTime(r, "settled"), 4.0) << "start-up waits for the form's answer";
  // The bound is the time of the form's answer, not of the popup's: accepting at 1.0 s alone must
  // not start the services.
  ExpectServicesStartFrom(r, 4.0);
  EXPECT_EQ(r.Events("store", "key", "cmpwas").size(), 1u);

  // The form's failure ends the step just the same.
  HarnessRun failing;
  // The script has no click for the form, so start-up can only settle if the error itself ends the
  // step.
  const std::string once = failing.WriteFile("s.jsonl", Script({accept}));
  auto f = failing.Run({"--seconds", "2", "--cmp", "error", "--script", once});
  ASSERT_EQ(f.exitCode, 0) << f.stderrText;
  EXPECT_EQ(Steps(f), (std::vector<std::string>{"popup_shown", "accepted", "settled"}));
  EXPECT_NE(f.stderrText.find("[Vell User Consent Manager] CMP flow error! Code 3."), std::string::npos)
      << f.stderrText;
}

TEST(ConsentScenario, PrivacyOptionsButtonFollowsTheFormsRecord) {
  const std::vector<std::string> openInfo = {R"({"at":0.3,"click":"WndMainMenu.onClickSettings"})",
                                             R"({"at":0.5,"click":"WndMainMenu.onClickInfo"})"};
  // Never required: the button is not there to press.
  {
    HarnessRun h;
    h.Run({"--seconds", "1", "--script",
           h.WriteFile("a.jsonl", Script({R"({"at":0.2,"click":"GDPRWindowController.onClickAccept"})"}))});
    auto lines = openInfo;
    lines.push_back(R"({"at":1.0,"click":"wndInfo.onClickCMP"})");
    auto r = h.Run({"--seconds", "2", "--script", h.WriteFile("b.jsonl", Script(lines))});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // A click on a target that cannot be pressed is traced as "click_ignored", a successful one as
    // "click"; the count proves the script did try the button.
    EXPECT_EQ(r.Events("click_ignored", "target", "wndInfo.onClickCMP").size(), 1u);
  }
  // Once the form was answered the button stays, even after the platform stopped asking; the
  // form opens again, and without a network the player hears there is no connection.
  HarnessRun h;
  // Declining is an answer as well: the second launch below still offers the button.
  h.Run({"--seconds", "3", "--cmp", "required", "--script",
         h.WriteFile("a.jsonl", Script({R"({"at":0.2,"click":"GDPRWindowController.onClickAccept"})",
                                        R"({"at":1.0,"click":"ConsentFormScreen.onClickDoNotConsent"})"}))});
  auto lines = openInfo;
  lines.push_back(R"({"at":1.0,"click":"wndInfo.onClickCMP"})");
  // Answers the reopened form, so that the info window's button can be pressed again at 2.5 s.
  lines.push_back(R"({"at":1.5,"click":"ConsentFormScreen.onClickConsent"})");
  lines.push_back(R"({"at":2.0,"network":false})");
  lines.push_back(R"({"at":2.5,"click":"wndInfo.onClickCMP"})");
  // The platform now reports "not-required", so the button can only come from what the first
  // launch stored.
  auto r = h.Run({"--seconds", "3", "--cmp", "not-required", "--script", h.WriteFile("b.jsonl", Script(lines))});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.Events("click", "target", "wndInfo.onClickCMP").size(), 2u);
  auto forms = r.Events("consent", "step", "form_shown");
  // Both presses went through, but only the one at 1.0 s opened a form; the one at 2.5 s, after
  // the network went off at 2.0 s, leads to the message instead.
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0]["form"], "privacy");
  auto message = r.Events("screen", "name", "wndMessage");
  ASSERT_FALSE(message.empty());
  EXPECT_TRUE(message.back()["visible"].get<bool>());
  EXPECT_GE(TimeOf(message.back()), 2.5);
}

TEST(ConsentScenario, QualityCheckLowersOnceOnSlowFramesAndNeverRunsAgain) {
  HarnessRun h;
  // A frame of 0.04 s is 25 frames a second. Nobody answers the popup in this run, so the check
  // must work without waiting for consent.
  auto slow = h.Run({"--seconds", "20", "--frame-dt", "0.04", "--stats"});
  ASSERT_EQ(slow.exitCode, 0) << slow.stderrText;
  auto changes = slow.Events("quality");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["level"], 1);
  // The tenth slow sample: 4 s of delay, then one sample every 0.3 s.
  EXPECT_NEAR(TimeOf(changes[0]), 4.0 + 9 * 0.3, 0.05);
  // Counted whatever its "via" value, since without consent the event is not delivered.
  EXPECT_EQ(slow.Events("analytics", "name", "QUALITY_SWITCH").size(), 1u);
  // Only the first line of stdout is parsed. With exceptions off, bad JSON gives a discarded
  // value, which the is_object check catches.
  auto stats = nlohmann::json::parse(slow.stdoutText.substr(0, slow.stdoutText.find('\n')), nullptr, false);
  ASSERT_TRUE(stats.is_object()) << slow.stdoutText;
  EXPECT_EQ(stats["quality"], 1);

  auto again = h.Run({"--seconds", "20", "--frame-dt", "0.04", "--stats"});
  ASSERT_EQ(again.exitCode, 0) << again.stderrText;
  EXPECT_TRUE(again.Events("quality").empty()) << "the check runs on the first launch only";
  stats = nlohmann::json::parse(again.stdoutText.substr(0, again.stdoutText.find('\n')), nullptr, false);
  // The same slow frames leave this launch at level 2: the drop to 1 lasted only for the first
  // run.
  EXPECT_EQ(stats["quality"], 2);

  // Fresh data makes this a first launch again, so the check does run and the missing quality
  // event means it found nothing to lower.
  HarnessRun fast;
  auto f = fast.Run({"--seconds", "20"});
  EXPECT_TRUE(f.Events("quality").empty()) << "a fast device keeps its quality";
  const auto tested = f.Events("store", "key", "quality_test");
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_DOUBLE_EQ(TimeOf(tested[0]), 0.0) << "stored at once, before any sample";
}

}  // namespace

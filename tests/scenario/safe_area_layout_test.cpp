// The screens on phones with a notch and a home indicator, upright and held sideways, and on a
// narrow phone: the walk of tools/screen_tour.json with dump_ui at each look, checking that every
// text and button drawn on screen lies inside the safe area given by --safe-area (shades and
// backdrops reach the edges), and that no text or button of a screen lies under the banner or
// the medium rectangle ad. Sideways the game-over screen sits beside the medium rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "harness_run.h"
#include "screen_tour.h"

namespace {

using nlohmann::ordered_json;
using qptest::HarnessRun;
using qptest::RunResult;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  static Rect From(const ordered_json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
  }
  bool Overlaps(const Rect& o) const {
    return std::min(x + w, o.x + o.w) - std::max(x, o.x) > 1 && std::min(y + h, o.y + o.h) - std::max(y, o.y) > 1;
  }
};

struct Phone {
  const char* name;
  float width, height;
  float top, right, bottom, left;  // the safe area's insets, pixels
  int dpi;
  std::string Screen() const { return std::to_string(int(width)) + "x" + std::to_string(int(height)); }
  std::string Insets() const {
    return std::to_string(int(top)) + "," + std::to_string(int(right)) + "," + std::to_string(int(bottom)) + "," +
           std::to_string(int(left));
  }
};

// A 412 x 915 phone at 2.625 device pixels per CSS pixel with a 48 px notch and a 34 px home
// indicator, the same phone sideways (the notch on the left, a shorter home indicator), and a
// 360-wide phone at 3 without insets (the narrowest common screen, where the medium
// rectangle is tallest against the layout).
const Phone kPhones[] = {
    {"upright_notch", 1082, 2402, 126, 0, 89, 0, 420},
    {"sideways_notch", 2402, 1082, 0, 0, 55, 126, 420},
    {"narrow", 1080, 2400, 0, 0, 0, 0, 480},
};

using Look = qptest::TourLook;
using Flow = qptest::TourFlow;

// The screen walk with a dump of the layout at each of its looks.
std::vector<Flow> Flows() {
  std::vector<Flow> flows = qptest::ScreenTour();
  for (Flow& flow : flows)
    for (const Look& l : flow.looks) flow.script += "{\"at\":" + std::to_string(l.at) + ",\"dump_ui\":true}\n";
  return flows;
}

std::string Id(const ordered_json& e) { return e["screen"].get<std::string>() + ":" + e["name"].get<std::string>(); }

// What is wrong with one dump on that phone, one line per fault.
std::vector<std::string> CheckDump(const std::vector<ordered_json>& events, const Phone& p) {
  std::vector<std::string> faults;
  std::vector<std::pair<std::string, Rect>> ads;  // the banner and the medium rectangle
  for (const ordered_json& e : events)
    if (e["screen"] == "ad" && (e["name"] == "Banner" || e["name"] == "MRec"))
      ads.push_back({e["name"], Rect::From(e["rect"])});
  for (const ordered_json& e : events) {
    const bool text = e["ev"] == "ui_text";
    // Backdrops may reach the edges; a button's every part is a place to tap.
    if (!text && e["decor"].get<bool>() && e["kind"] != "button") continue;
    const Rect r = Rect::From(e["rect"]);
    // Off the screen altogether (the HUD's top bar slid out): not seen.
    if (r.w <= 0 || r.h <= 0 || r.x + r.w <= 0 || r.y + r.h <= 0 || r.x >= p.width || r.y >= p.height) continue;
    if (r.x < p.left - 0.5f || r.y < p.top - 0.5f || r.x + r.w > p.width - p.right + 0.5f ||
        r.y + r.h > p.height - p.bottom + 0.5f)
      faults.push_back(Id(e) + " " + e["rect"].dump() + " reaches into the insets");
    if (e["screen"] == "ad") continue;
    for (const auto& [name, ad] : ads)
      if (r.Overlaps(ad)) faults.push_back(Id(e) + " " + e["rect"].dump() + " lies under the ad's " + name);
  }
  return faults;
}

class SafeArea : public ::testing::TestWithParam<Phone> {};

TEST_P(SafeArea, EveryScreenKeepsItsTextsAndButtonsInsideTheSafeAreaAndClearOfTheAds) {
  const Phone& phone = GetParam();
  for (const Flow& flow : Flows()) {
    SCOPED_TRACE(flow.name);
    HarnessRun h;
    std::vector<std::string> args{"--lang",      "English",
                                  "--seconds",   std::to_string(flow.looks.back().at + 0.5),
                                  "--screen",    phone.Screen(),
                                  "--safe-area", phone.Insets(),
                                  "--dpi",       std::to_string(phone.dpi)};
    args.insert(args.end(), flow.args.begin(), flow.args.end());
    if (!flow.preset.empty()) args.insert(args.end(), {"--preset", h.WriteFile("preset.json", flow.preset)});
    args.insert(args.end(), {"--script", h.WriteFile("script.jsonl", flow.script)});
    const RunResult r = h.Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::map<double, std::vector<ordered_json>> dumps;
    for (const ordered_json& e : r.trace)
      if (e["ev"] == "ui_text" || e["ev"] == "ui_box") dumps[e["t"].get<double>()].push_back(e);
    for (const Look& look : flow.looks) {
      SCOPED_TRACE(look.what);
      const auto it = dumps.lower_bound(look.at - 0.001);
      ASSERT_TRUE(it != dumps.end() && it->first < look.at + 0.05) << "no dump at " << look.at;
      for (const std::string& fault : CheckDump(it->second, phone)) ADD_FAILURE() << fault;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, SafeArea, ::testing::ValuesIn(kPhones),
                         [](const ::testing::TestParamInfo<Phone>& info) { return std::string(info.param.name); });

// Sideways, the game-over screen takes the left half and the medium rectangle the right one;
// upright, the ad sits in the middle of the screen with the screen's lines above it and its
// buttons below.
TEST(SafeAreaSideways, TheGameOverScreenSitsBesideTheMediumRectangle) {
  for (const Phone& phone : {kPhones[0], kPhones[1]}) {
    SCOPED_TRACE(phone.name);
    HarnessRun h;
    const RunResult r = h.Run({"--screen", phone.Screen(), "--safe-area", phone.Insets(), "--seed", "3", "--seconds",
                               "13", "--preset", h.TermsAnswered(), "--script",
                               h.WriteFile("script.jsonl",
                                           "{\"at\":1.0,\"press\":true}\n{\"at\":8.0,\"press\":false}\n"
                                           "{\"at\":12.9,\"dump_ui\":true}\n")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    Rect mrec, restart;
    bool sawMrec = false, sawRestart = false;
    for (const ordered_json& e : r.Events("ui_box")) {
      if (Id(e) == "ad:MRec") mrec = Rect::From(e["rect"]), sawMrec = true;
      if (Id(e) == "WndGameOver:BtnRestart/Base") restart = Rect::From(e["rect"]), sawRestart = true;
    }
    ASSERT_TRUE(sawMrec && sawRestart) << "game over with the medium rectangle at 12.9 s";
    const bool sideways = phone.width > phone.height;
    if (sideways) {
      EXPECT_GE(mrec.x, phone.width / 2 - 1) << "the ad in the right half";
      EXPECT_LE(restart.x + restart.w, mrec.x) << "the restart button left of the ad";
    } else {
      EXPECT_NEAR(mrec.x + mrec.w / 2, phone.width / 2, 2) << "the ad in the middle";
      EXPECT_GE(restart.y, mrec.y + mrec.h) << "the restart button under the ad";
    }
  }
}

}  // namespace

// Every screen in every language the game ships, checked from the layout the harness dumps
// (dump_ui): each line break is one the language allows, no line is wider than its box, no text
// runs into another text or into a button or image that is not its own backdrop, every
// character has a glyph, nothing is drawn under 28 px on a 1080 x 1920 phone (or what the canvas
// makes of 28 px on another screen), nothing was cut with an ellipsis, and the ad cards show the
// language's own texts. Three runs per language walk the screens: the menus (consent popup and
// form, main menu, settings, info, rate-us, both shop sheets), a played run (HUD with the banner,
// win screen with x2, the interstitial card, game over without and with continue and its
// rewarded card) and a long run that ends on the skin offer (tools/screen_tour.json). Every
// language takes the walk on four phone screens: the 1080 x 1920 reference, a tall 20:9
// 1080 x 2400, a small 720 x 1280, and the tall one with a notch and a home indicator cutting its
// safe area.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/line_breaks.h"
#include "engine/ui/utf8.h"
#include "harness_run.h"
#include "screen_tour.h"

namespace {

using nlohmann::ordered_json;
using qptest::HarnessRun;
using qptest::RunResult;

constexpr float kFloorPx = 28;  // at 1080 x 1920
constexpr float kSlackPx = 1;   // rounding of ink boxes

// The language names of the shipped translation files (each file's first language).
std::vector<std::string> ShippedLanguages() {
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(std::string(QP_CONTENT_DIR) + "/localization")) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_object() && doc.contains("languages") && !doc["languages"].empty())
      out.push_back(doc["languages"][0].get<std::string>());
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Look = qptest::TourLook;
using Flow = qptest::TourFlow;

std::string Line(double at, const std::string& body) { return "{\"at\":" + std::to_string(at) + "," + body + "}\n"; }

std::vector<Flow> Flows() { return qptest::ScreenTour(); }

// A layout exception: a text and another element that meet by design.
struct Exception {
  const char* text;   // regex on "screen:name" of the text
  const char* other;  // regex on "screen:name" of the other element
  const char* reason;
};
const Exception kExceptions[] = {
    {"HUD:Top/Core/Level[LR]/Num", "HUD:Top/Ring[LR]", "the level number sits in the hole of the ring round its disc"},
    {"(wndShop|WndRateUS):Card/Title|wndShop:Core/Card/Title", "(wndShop|WndRateUS):(Core/)?Card/HeaderBase",
     "the strip that squares the header's lower corners is part of the header the title sits on"},
    {"WndMainMenu:Logo/.*", "WndMainMenu:Settings/.*", "the settings panel opens over the logo, as a popover"},
    {"WndGameOver:Continue/Timer", "WndGameOver:Continue/BtnContinue/.*",
     "the countdown is a badge on the continue button's corner, over its own disc"},
    {"wndShop:.*/Selected/Check/Mark", "wndShop:.*/Selected/Inner",
     "the check badge sits on the corner of the selected skin's frame"},
};

bool Excepted(const std::string& text, const std::string& other) {
  for (const Exception& e : kExceptions)
    if (std::regex_match(text, std::regex(e.text)) && std::regex_match(other, std::regex(e.other))) return true;
  return false;
}

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  static Rect From(const ordered_json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
  }
  // Overlap by more than the slack along both axes.
  bool Overlaps(const Rect& o) const {
    return std::min(x + w, o.x + o.w) - std::max(x, o.x) > kSlackPx &&
           std::min(y + h, o.y + o.h) - std::max(y, o.y) > kSlackPx;
  }
};

// A phone screen the walk is taken on, with a density phones of its size have (the ads are
// sized in density-independent pixels, as the ad networks' are).
struct Shape {
  int w, h, dpi;
  int top = 0, bottom = 0;  // the safe area's insets: a notch, a home indicator
  std::string Screen() const { return std::to_string(w) + "x" + std::to_string(h); }
  std::string Name() const { return Screen() + (top || bottom ? "_insets" : ""); }
  std::string SafeArea() const { return std::to_string(top) + ",0," + std::to_string(bottom) + ",0"; }
  // The canvas shrinks the 1080 x 1920 reference to fit the safe area.
  float Scale() const { return std::min(float(w) / 1080.0f, float(h - top - bottom) / 1920.0f); }
  bool Covers(const Rect& r) const { return r.w * r.h >= 0.9f * float(w) * float(h - top - bottom); }
};

const Shape kShapes[] = {{1080, 1920, 420}, {1080, 2400, 420}, {720, 1280, 320}, {1080, 2400, 420, 126, 89}};

std::string Id(const ordered_json& e) { return e["screen"].get<std::string>() + ":" + e["name"].get<std::string>(); }

bool IsUnderPath(const std::string& path, const std::string& name) {
  return path.empty() ||
         (name.size() > path.size() && name.compare(0, path.size(), path) == 0 && name[path.size()] == '/');
}

bool IsAncestorOf(const ordered_json& box, const ordered_json& text) {
  return box["screen"] == text["screen"] && IsUnderPath(box["name"], text["name"]);
}

// A backdrop of the text's own group (a card, a header, a button face it is laid on), or a
// shade over the whole screen; a backdrop of another group (the coin counter's panel) is not.
bool IsOwnBackdrop(const ordered_json& box, const ordered_json& text, const Shape& shape) {
  if (!box["decor"].get<bool>()) return false;
  if (shape.Covers(Rect::From(box["rect"]))) return true;
  const std::string name = box["name"];
  const size_t slash = name.rfind('/');
  return box["screen"] == text["screen"] &&
         IsUnderPath(slash == std::string::npos ? "" : name.substr(0, slash), text["name"]);
}

// What is wrong with one dump, one line per fault.
std::vector<std::string> CheckDump(const std::vector<ordered_json>& events, const Shape& shape) {
  std::vector<std::string> faults;
  // Widgets drawn before the last full-screen backdrop (a shade, a loading cover) are behind it.
  size_t first = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const ordered_json& e = events[i];
    if (e["ev"] != "ui_box" || !e["decor"].get<bool>()) continue;
    if (shape.Covers(Rect::From(e["rect"]))) first = i;
  }
  std::vector<const ordered_json*> texts, boxes;
  for (size_t i = first; i < events.size(); ++i) (events[i]["ev"] == "ui_text" ? texts : boxes).push_back(&events[i]);
  for (const ordered_json* tp : texts) {
    const ordered_json& t = *tp;
    const std::string id = Id(t);
    const std::string text = t["text"];
    if (t["missing"].get<int>() > 0)
      faults.push_back(id + ": " + std::to_string(t["missing"].get<int>()) + " characters without a glyph in \"" +
                       text + "\"");
    if (t["size"].get<float>() < kFloorPx * shape.Scale() - 0.01f)
      faults.push_back(id + ": drawn at " + t["size"].dump() + " px, under the floor");
    const Rect box = Rect::From(t["rect"]);
    const std::vector<char32_t> cps = eng::DecodeUtf8(text);
    const std::vector<eng::LineBreak> legal = eng::FindLineBreaks(cps.data(), cps.size());
    for (const ordered_json& line : t["lines"]) {
      const Rect ink = Rect::From(line["rect"]);
      const size_t start = line["start"].get<size_t>();
      if (ink.w > box.w + kSlackPx || ink.x < box.x - kSlackPx || ink.x + ink.w > box.x + box.w + kSlackPx)
        faults.push_back(id + ": a line " + line["rect"].dump() + " is wider than its box " + t["rect"].dump() +
                         " in \"" + text + "\"");
      if (start > 0 && start < cps.size() && legal[start] == eng::LineBreak::None && cps[start - 1] != U'\n')
        faults.push_back(id + ": a line starts at code point " + std::to_string(start) +
                         ", no break of the language, in \"" + text + "\"");
    }
    auto inks = [](const ordered_json& e) {
      std::vector<Rect> out;
      for (const ordered_json& l : e["lines"]) out.push_back(Rect::From(l["rect"]));
      return out;
    };
    for (const ordered_json* op : texts) {
      if (op <= tp) continue;
      for (const Rect& a : inks(t))
        for (const Rect& b : inks(*op))
          if (a.Overlaps(b) && !Excepted(id, Id(*op)) && !Excepted(Id(*op), id)) {
            faults.push_back(id + " \"" + text + "\" overlaps the text " + Id(*op) + " \"" +
                             (*op)["text"].get<std::string>() + "\"");
            goto nextText;
          }
    nextText:;
    }
    for (const ordered_json* bp : boxes) {
      const ordered_json& b = *bp;
      if (IsAncestorOf(b, t) || IsOwnBackdrop(b, t, shape) || Excepted(id, Id(b))) continue;
      const Rect r = Rect::From(b["rect"]);
      for (const Rect& a : inks(t))
        if (a.Overlaps(r)) {
          faults.push_back(id + " \"" + text + "\" runs into the " + b["kind"].get<std::string>() + " " + Id(b) + " " +
                           b["rect"].dump());
          break;
        }
    }
  }
  return faults;
}

// The texts of a shipped language's file, by the file's first language name.
std::set<std::string> TranslationsOf(const std::string& language) {
  std::set<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(std::string(QP_CONTENT_DIR) + "/localization")) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("languages") || doc["languages"].empty() || doc["languages"][0] != language)
      continue;
    for (const auto& [key, text] : doc["texts"].items()) out.insert(text.get<std::string>());
  }
  return out;
}

// The ad cards are drawn in the player's language too: every text on them is one of the
// language's translations, apart from the game's name, the countdown and the close mark.
std::vector<std::string> UntranslatedAdTexts(const std::vector<ordered_json>& events,
                                             const std::set<std::string>& translations) {
  static const std::regex kSame(R"(QUARRY POP|X|[0-9]+)");
  std::vector<std::string> faults;
  for (const ordered_json& e : events) {
    if (e["ev"] != "ui_text" || e["screen"] != "ad") continue;
    const std::string text = e["text"];
    if (!translations.count(text) && !std::regex_match(text, kSame))
      faults.push_back(Id(e) + ": \"" + text + "\" is not in the language's translations");
  }
  return faults;
}

class EveryLanguage : public ::testing::TestWithParam<std::tuple<std::string, Shape>> {};

TEST_P(EveryLanguage, EveryScreenBreaksFitsAndNeverCollides) {
  const auto& [language, shape] = GetParam();
  const std::set<std::string> translations = TranslationsOf(language);
  ASSERT_FALSE(translations.empty()) << language;
  for (const Flow& flow : Flows()) {
    SCOPED_TRACE(flow.name);
    HarnessRun h;
    std::vector<std::string> args{"--lang", language, "--seconds", std::to_string(flow.looks.back().at + 0.5)};
    args.insert(args.end(), {"--screen", shape.Screen(), "--dpi", std::to_string(shape.dpi)});
    if (shape.top || shape.bottom) args.insert(args.end(), {"--safe-area", shape.SafeArea()});
    args.insert(args.end(), flow.args.begin(), flow.args.end());
    if (!flow.preset.empty()) args.insert(args.end(), {"--preset", h.WriteFile("preset.json", flow.preset)});
    std::string script = flow.script;
    for (const Look& look : flow.looks) script += Line(look.at, "\"dump_ui\":true");
    args.insert(args.end(), {"--script", h.WriteFile("script.jsonl", script)});
    const RunResult r = h.Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;

    // A text cut with an ellipsis is logged with its language and key.
    std::istringstream log(r.stderrText);
    for (std::string line; std::getline(log, line);)
      EXPECT_EQ(line.find("does not fit its box"), std::string::npos) << line;

    std::map<double, std::vector<ordered_json>> dumps;  // by the dump's time
    for (const ordered_json& e : r.trace)
      if (e["ev"] == "ui_text" || e["ev"] == "ui_box") dumps[e["t"].get<double>()].push_back(e);
    for (const Look& look : flow.looks) {
      SCOPED_TRACE(language + " at " + shape.Name() + ", " + look.what);
      // On the first frame at or after the time.
      const auto it = dumps.lower_bound(look.at - 0.001);
      ASSERT_TRUE(it != dumps.end() && it->first < look.at + 0.05) << "no dump at " << look.at;
      const std::regex shownRe(look.shown);
      const bool shown = std::any_of(it->second.begin(), it->second.end(),
                                     [&](const ordered_json& e) { return std::regex_match(Id(e), shownRe); });
      EXPECT_TRUE(shown) << "the run did not reach the " << look.what << " (" << look.shown << ") at " << look.at;
      for (const std::string& fault : CheckDump(it->second, shape)) ADD_FAILURE() << fault;
      for (const std::string& fault : UntranslatedAdTexts(it->second, translations)) ADD_FAILURE() << fault;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLanguage,
                         ::testing::Combine(::testing::ValuesIn(ShippedLanguages()), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, Shape>>& info) {
                           return std::get<0>(info.param) + "_" + std::get<1>(info.param).Name();
                         });

}  // namespace

namespace {

std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) out.push_back(line);
  return out;
}

// A translation file that lacks a key and has a text no box can hold: the English text and an
// ellipsis are drawn, each told once in a tagged log line with the language and the key.
TEST(BadTranslations, AMissingKeyShowsEnglishAndATooLongTextEndsWithAnEllipsis) {
  HarnessRun h;
  const std::filesystem::path content = std::filesystem::path(h.DataDir()) / "content";
  std::filesystem::copy(QP_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  const std::filesystem::path finnish = content / "localization/finnish.json";
  nlohmann::ordered_json doc;
  {
    std::ifstream in(finnish);
    doc = nlohmann::ordered_json::parse(in);
  }
  doc["texts"].erase("SKINS");
  doc["texts"]["HOLD TO SMASH"] = std::string(300, 'M');
  std::ofstream(finnish) << doc.dump(2);

  const RunResult r =
      h.Run({"--lang", "Finnish", "--content", content.string(), "--seconds", "1.5", "--preset",
             h.WriteFile("preset.json", R"({"cons":1})"), "--script",
             h.WriteFile("script.jsonl", Line(0.5, "\"dump_ui\":true") + Line(1.0, "\"dump_ui\":true"))});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const auto missing = LinesWith(r.stderrText, "has no text for");
  ASSERT_EQ(missing.size(), 1u) << r.stderrText;
  EXPECT_NE(missing[0].find("[loc]"), std::string::npos) << missing[0];
  EXPECT_NE(missing[0].find("Finnish"), std::string::npos) << missing[0];
  EXPECT_NE(missing[0].find("\"SKINS\""), std::string::npos) << missing[0];
  const auto cut = LinesWith(r.stderrText, "does not fit its box");
  ASSERT_EQ(cut.size(), 1u) << "once, though the screen was laid out again: " << r.stderrText;
  EXPECT_NE(cut[0].find("Finnish"), std::string::npos) << cut[0];
  EXPECT_NE(cut[0].find("\"HOLD TO SMASH\""), std::string::npos) << cut[0];

  bool english = false, ellipsis = false;
  for (const auto& e : r.Events("ui_text")) {
    if (e["name"] == "BtnShop/Face/Label") english = e["text"] == "SKINS";
    if (e["name"] == "Hint") {
      const std::string text = e["text"];
      ellipsis = text.size() > 3 && text.ends_with("\u2026") && text.find('M') == 0;
      EXPECT_GE(e["size"].get<float>(), kFloorPx - 0.01f);
      for (const auto& line : e["lines"]) EXPECT_LE(line["rect"][2].get<float>(), e["rect"][2].get<float>() + kSlackPx);
    }
  }
  EXPECT_TRUE(english);
  EXPECT_TRUE(ellipsis);
}

}  // namespace

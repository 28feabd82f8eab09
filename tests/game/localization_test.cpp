// Localization: the device language code table, entry matching, the dictionary look-ups with
// their fallbacks, widget translation, composite formats, and the shipped translation lists
// (every key in every language, placeholders and numbers kept, every glyph in the UI fonts).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/platform/device_info.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_shaper.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/utf8.h"
#include "screens/loc_format.h"
#include "screens/loc_table.h"
#include "screens/simple_loc_proc.h"
#include "screens/simple_localization.h"
#include "tests/game/tower_log_capture.h"

namespace qp {
namespace {

using eng::SystemLanguage;

// QP_CONTENT_DIR is set by the build, so the lists are found whatever the working directory.
const std::string kLocDir = std::string(QP_CONTENT_DIR) + "/localization";

// Sets the device language for one test and puts the start-up state back afterwards.
class DeviceLanguage : public ::testing::Test {
 protected:
  // DeviceInfo is one shared instance that outlives a test; without the reset, a language set here
  // would leak into the tests that run later.
  void TearDown() override { eng::DeviceInfo::Instance().Reset(); }
  static void Set(SystemLanguage l) { eng::DeviceInfo::Instance().SetLanguage(l); }
};

// ---------------------------------------------------------------------------------------------
// Language codes

TEST(LocLanguageCode, EveryLanguageHasTheCodeTheListsUse) {
  // A row's position is the expected enum value, so rows can't be sorted or inserted freely.
  struct Row {
    const char* name;
    const char* code;
  };
  // By system-language value, 0 to 41.
  const Row table[] = {
      {"Afrikaans", "AF"},
      {"Arabic", "AR"},
      {"Basque", "EU"},
      {"Belarusian", "BY"},
      {"Bulgarian", "BG"},
      {"Catalan", "CA"},
      {"Chinese", "ZH"},
      {"Czech", "CS"},
      {"Danish", "DA"},
      {"Dutch", "NL"},
      {"English", "EN"},
      {"Estonian", "ET"},
      {"Faroese", "FO"},
      {"Finnish", "FI"},
      {"French", "FR"},
      {"German", "DE"},
      {"Greek", "EL"},
      {"Hebrew", "IW"},
      {"Hungarian", "HU"},
      {"Icelandic", "IS"},
      {"Indonesian", "IN"},
      {"Italian", "IT"},
      {"Japanese", "JA"},
      {"Korean", "KO"},
      {"Latvian", "LV"},
      {"Lithuanian", "LT"},
      {"Norwegian", "NO"},
      {"Polish", "PL"},
      {"Portuguese", "PT"},
      {"Romanian", "RO"},
      {"Russian", "RU"},
      {"Serbo-Croatian", "SH"},
      {"Slovak", "SK"},
      {"Slovenian", "SL"},
      {"Spanish", "ES"},
      {"Swedish", "SV"},
      {"Thai", "TH"},
      {"Turkish", "TR"},
      {"Ukrainian", "UA"},
      {"Vietnamese", "VI"},
      {"Chinese Simplified", "zh-CN"},
      {"Chinese Traditional", "zh-Hant"},
  };
  // The 42 rows cover every value but Unknown, hence the one added. A language added to the enum
  // fails here until it gets a row.
  ASSERT_EQ(std::size(table) + 1, size_t(eng::kSystemLanguageCount));
  for (size_t i = 0; i < std::size(table); ++i) {
    // The name must first resolve to the enum value equal to its index; that value then gives the
    // code. A swapped pair of names thus fails even when both codes are right.
    auto lang = eng::LanguageFromName(table[i].name);
    ASSERT_TRUE(lang.has_value()) << table[i].name;
    EXPECT_EQ(int(*lang), int(i)) << table[i].name << " is out of place in the language table";
    EXPECT_EQ(SimpleLocalization::Get2LetterISOCode(*lang), table[i].code) << table[i].name;
  }
  // Values with no row, negative ones included, must give English and not index past a table.
  for (int outside : {-1, 42, 43, 1000})
    EXPECT_EQ(SimpleLocalization::Get2LetterISOCode(SystemLanguage(outside)), "EN") << outside;
}

TEST_F(DeviceLanguage, CodeFollowsTheDeviceOnEveryCall) {
  Set(SystemLanguage::Hebrew);
  EXPECT_EQ(SimpleLocalization::GetLang2(), "IW");
  // The region decides the script here: zh_TW gives Traditional Chinese. A locale with an unknown
  // language ends at "EN". No call to Set comes between, so a cached code would still read "IW".
  eng::DeviceInfo::Instance().SetLocale("zh_TW.UTF-8");
  EXPECT_EQ(SimpleLocalization::GetLang2(), "zh-Hant");
  eng::DeviceInfo::Instance().SetLocale("xx_YY");
  EXPECT_EQ(SimpleLocalization::GetLang2(), "EN");
  // The harness names languages as the table does.
  std::string error;
  // ASSERT stops the test when the option is refused, since the code checked next would then be
  // the one left by the previous locale.
  ASSERT_EQ(eng::DeviceInfo::Instance().ApplyOption("--lang", "Ukrainian", &error),
            eng::DeviceInfo::OptionResult::Applied)
      << error;
  EXPECT_EQ(SimpleLocalization::GetLang2(), "UA");
}

// ---------------------------------------------------------------------------------------------
// Entries

TEST(LocEntry, MatchesByCodeBeforeTheFirstColonFromPositionTwo) {
  struct Case {
    const char* entry;
    const char* code;
    const char* text;  // nullptr: no match
  };
  // The search for the colon starts at index 2. In "RU:a:b" it is found at 2, giving code "RU" and
  // text "a:b"; in "RUS:Играть" it is found at 3, giving code "RUS", which differs from "RU".
  const Case cases[] = {
      {"RU:Играть", "RU", "Играть"},
      {"ru:Играть", "RU", "Играть"},  // codes ignore case
      {"RU:Играть", "ru", "Играть"},
      {"zh-cn:开始", "zh-CN", "开始"},
      {"ZH-HANT:開始", "zh-Hant", "開始"},
      {"RU:", "RU", nullptr},    // colon last: no text
      {"R:text", "R", nullptr},  // the only colon stands before position 2
      {":RU:x", "", nullptr},    // first counted colon at 3: code ":RU" matches nothing here
      {"RU:a:b", "RU", "a:b"},   // the text keeps later colons
      {"RUtext", "RU", nullptr},
      {"EN:Play", "RU", nullptr},
      {"RUS:Играть", "RU", nullptr},  // whole code compared
      {"", "RU", nullptr},
  };
  for (const Case& c : cases) {
    auto got = MatchLocEntry(c.entry, c.code);
    if (c.text) {
      // ASSERT is needed because the next line dereferences the optional, which is undefined when
      // it is empty.
      ASSERT_TRUE(got.has_value()) << c.entry << " / " << c.code;
      EXPECT_EQ(*got, c.text) << c.entry;
    } else {
      EXPECT_FALSE(got.has_value()) << c.entry << " / " << c.code << " matched";
    }
  }
}

TEST(LocEntry, FirstMatchingEntryWinsAndKeyIsTheFallback) {
  // The entries are tried in order: "RU:" has no text and so doesn't end the search, and
  // "RU:Второй" is never reached. With no French entry the result is the key itself.
  LocPair pair{"PLAY", {"RU:", "de:Spielen", "RU:Играть", "RU:Второй"}};
  EXPECT_EQ(pair.FindTranslate("RU"), "Играть");  // the empty entry is skipped, the third wins
  EXPECT_EQ(pair.FindTranslate("DE"), "Spielen");
  EXPECT_EQ(pair.FindTranslate("FR"), "PLAY");
}

TEST(LocEntry, CheckNewLineTurnsBackslashNIntoLineBreaks) {
  // Raw strings keep the backslash and the n as two characters, as a hand-written list would. In
  // the DE entry two backslashes precede the n: the second joins the n to become a line break and
  // the first remains.
  LocPair pair{R"({2}\n{0}/{1})", {R"(RU:a\nb\n)", R"(DE:a\\nb)", R"(FR:a\tb)"}};
  pair.CheckNewLine();
  EXPECT_EQ(pair.m_key, "{2}\n{0}/{1}");
  EXPECT_EQ(pair.m_locs[0], "RU:a\nb\n");
  EXPECT_EQ(pair.m_locs[1], "DE:a\\\nb");  // a backslash before the pair stays
  EXPECT_EQ(pair.m_locs[2], "FR:a\\tb");   // other sequences stay
  // After the first pass no backslash stands directly before an n, so the second finds nothing to
  // replace. Even the DE entry, whose leftover backslash now precedes a real line break, stays as
  // it is.
  LocPair again = pair;
  again.CheckNewLine();
  EXPECT_EQ(again.m_locs, pair.m_locs) << "a second pass must change nothing";
}

// ---------------------------------------------------------------------------------------------
// SimpleLocProc

class LocProc : public DeviceLanguage {
 protected:
  // Each test gets its own scene, so a dictionary made in one test isn't meant to be there in the
  // next.
  eng::Scene m_scene;
  // The pairs are moved into the component and the scene keeps the object; callers get a plain
  // pointer that they must not delete.
  SimpleLocProc* Make(std::vector<LocPair> pairs) {
    return m_scene.CreateObject("loc")->AddComponent<SimpleLocProc>(std::move(pairs));
  }
};

TEST_F(LocProc, LooksUpTheDeviceLanguageWithFallbacksToTheKey) {
  // PLAY appears twice to show that the first pair with a key answers alone: its entries are not
  // merged with those of the later pair. The raw-string key gets its real line break while the
  // component is being created.
  SimpleLocProc* loc = Make({
      {"PLAY", {"ru:Играть", "DE:Spielen", "EN:Play"}},
      {R"(Line one\nline two)", {"DE:Zeile eins"}},
      {"GAME OVER", {"zh-CN:游戏结束", "ZH:游戏结束!", "ZH-HANT:遊戲結束"}},
      {"PLAY", {"RU:Второй"}},
  });
  EXPECT_EQ(SimpleLocProc::Instance(), loc) << "the dictionary registers itself when constructed";

  struct Case {
    SystemLanguage lang;
    const char* key;
    const char* expected;
  };
  // Codes are compared whole, so a device set to Chinese (ZH) passes over the "zh-CN" entry
  // standing first and takes "ZH". The key, unlike the code, is compared with its case.
  const Case cases[] = {
      {SystemLanguage::Russian, "PLAY", "Играть"},  // lower-case code matches; the later pair never counts
      {SystemLanguage::German, "PLAY", "Spielen"},
      {SystemLanguage::French, "PLAY", "PLAY"},                               // no entry: the key
      {SystemLanguage::Unknown, "PLAY", "Play"},                              // unknown device: English
      {SystemLanguage::Russian, "NO PAIR", "NO PAIR"},                        // no pair: the key unchanged
      {SystemLanguage::Russian, "Line one\nline two", "Line one\nline two"},  // key with its line break
      {SystemLanguage::German, "Line one\nline two", "Zeile eins"},
      {SystemLanguage::ChineseSimplified, "GAME OVER", "游戏结束"},
      {SystemLanguage::ChineseTraditional, "GAME OVER", "遊戲結束"},
      {SystemLanguage::Chinese, "GAME OVER", "游戏结束!"},
      {SystemLanguage::Russian, "play", "play"},  // keys are case-sensitive
  };
  for (const Case& c : cases) {
    // One dictionary serves all the rows while the device language changes, so the language must
    // be read at each look-up and not stored at creation.
    Set(c.lang);
    EXPECT_EQ(loc->GetLocalize(c.key), c.expected) << eng::LanguageName(c.lang) << " / " << c.key;
  }
  Set(SystemLanguage::Russian);
  EXPECT_EQ(loc->GetLocalize("Line one\\nline two"), "Line one\\nline two")
      << "after creation the key holds a real line break, so the escaped form is no key";
}

TEST_F(LocProc, FormatsTheTranslationWithItsArguments) {
  // The second pair swaps its slots: arguments are taken by number and not by position in the
  // text, so {1} comes first in the German result.
  SimpleLocProc* loc = Make({
      {"SCORE: {0}", {"RU:СЧЁТ: {0}"}}, {"{0} of {1}", {"DE:{1} von {0}"}},  // a translation may move the arguments
  });
  Set(SystemLanguage::Russian);
  // The key is translated first and the result is then used as the format: "SCORE: {0}" becomes
  // "СЧЁТ: {0}", and 120 fills the slot.
  EXPECT_EQ(loc->GetLocalizeFormat("SCORE: {0}", 120), "СЧЁТ: 120");
  EXPECT_EQ(loc->GetLocalizeFormat("BEST: {0}", 0), "BEST: 0");  // no pair: the key is the format
  Set(SystemLanguage::German);
  EXPECT_EQ(loc->GetLocalizeFormat("{0} of {1}", 3, "ten"), "ten von 3");
  // Fractions print without padding zeros: 1.5 and not 1.500000. Both float and double arguments
  // are covered.
  EXPECT_EQ(loc->GetLocalizeFormat("{0} of {1}", 1.5f, 2.25), "2.25 von 1.5");
}

TEST_F(LocProc, LocalizeWithoutADictionaryGivesTheKey) {
  // A dictionary left registered by an earlier test would make the next check meaningless, so the
  // test stops here if there is one.
  ASSERT_EQ(SimpleLocProc::Instance(), nullptr);
  EXPECT_EQ(SimpleLocProc::Localize("PLEASE WAIT!"), "PLEASE WAIT!");
  // The returned pointer isn't needed: the static Localize finds the dictionary through the
  // registered instance.
  Make({{"PLEASE WAIT!", {"RU:ПОДОЖДИТЕ!"}}});
  Set(SystemLanguage::Russian);
  EXPECT_EQ(SimpleLocProc::Localize("PLEASE WAIT!"), "ПОДОЖДИТЕ!");
}

TEST(LocFormat, FillsPlaceholdersAndKeepsFaultyOnesReadable) {
  // Three arguments make {0} to {2} the valid slots, with numbers and text mixed.
  const std::vector<LocArg> args{LocArg(12), LocArg(300), LocArg("Score 300!")};
  struct Case {
    const char* format;
    const char* expected;
    bool warns;
  };
  // A faulty slot is copied as written and the rest is still filled, as "{x} and {0}" gives "{x}
  // and 12". Doubled braces are an escape for one brace, so "{{0}}" prints "{0}" and is no fault.
  const Case cases[] = {
      {"{2}\n{0}/{1}", "Score 300!\n12/300", false},
      {"{0}{0}", "1212", false},
      {"{{0}} is {0}", "{0} is 12", false},
      {"no slots", "no slots", false},
      {"{3} left", "{3} left", true},  // past the last argument
      {"{x} and {0}", "{x} and 12", true},
      {"open { brace", "open { brace", true},
      {"close } brace", "close } brace", true},
      {"{", "{", true},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row makes the count that row's own: one line for a faulty format,
    // none for a good one.
    testing::LogCapture log;
    EXPECT_EQ(CompositeFormat(c.format, args), c.expected) << c.format;
    EXPECT_EQ(log.lines.size(), c.warns ? 1u : 0u) << c.format << "\n" << log.Joined();
  }
}

// ---------------------------------------------------------------------------------------------
// SimpleLocalization on a text widget

class LocWidget : public DeviceLanguage {
 protected:
  eng::Scene m_scene;
  // An inactive widget, so the test decides when it is first enabled.
  eng::Object* Widget(const std::string& text) {
    eng::Object* o = m_scene.CreateObject("label");
    // Deactivating before the text and localization components are added keeps the first enabling
    // for the test to trigger.
    o->SetActive(false);
    o->AddComponent<eng::UIText>(text);
    return o;
  }
  // The object must carry a UIText: the pointer is used without a check.
  static std::string TextOf(eng::Object* o) { return o->GetComponent<eng::UIText>()->Text(); }
};

TEST_F(LocWidget, TranslatesOnceWhenFirstEnabled) {
  eng::Object* o = Widget("CONTINUE");
  // The language is set after the component is added but before the widget is enabled, so the
  // Russian result shows that the language is read at enabling and not at construction.
  o->AddComponent<SimpleLocalization>(std::vector<std::string>{"RU:ПРОДОЛЖИТЬ", "DE:WEITER"});
  Set(SystemLanguage::Russian);
  EXPECT_EQ(TextOf(o), "CONTINUE") << "nothing happens before the widget is enabled";
  o->SetActive(true);
  EXPECT_EQ(TextOf(o), "ПРОДОЛЖИТЬ");

  // A later change of language is not seen by a widget already translated.
  Set(SystemLanguage::German);
  // Switching off and on enables the component a second time. The text is Russian by now and would
  // no longer be the original scene text for a second translation.
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(TextOf(o), "ПРОДОЛЖИТЬ");
}

TEST_F(LocWidget, SceneTextIsTheEnglishEntryUnlessAnEarlierOneWins) {
  // defaultAsEnglish tells the component to add the scene text as one more entry; the fields above
  // and below it set the written entries and the device.
  struct Case {
    std::vector<std::string> locs;
    bool defaultAsEnglish;
    SystemLanguage lang;
    const char* expected;
  };
  // With the flag on, "PLAY" also serves as the English entry, placed behind the written ones: an
  // "EN:Play now" in the list is met first and wins. An Unknown device uses the code EN and so
  // gets the same entry. Backslash-n stays as two characters here, unlike in SimpleLocProc, which
  // converts it.
  const Case cases[] = {
      {{"RU:ИГРАТЬ"}, true, SystemLanguage::English, "PLAY"},
      {{"RU:ИГРАТЬ"}, true, SystemLanguage::Unknown, "PLAY"},
      {{"EN:Play now", "RU:ИГРАТЬ"}, true, SystemLanguage::English, "Play now"},  // written entry first
      {{"RU:ИГРАТЬ"}, false, SystemLanguage::French, "PLAY"},                     // no entry: the scene text stays
      {{"RU:ИГРАТЬ"}, true, SystemLanguage::French, "PLAY"},
      {{"RU:"}, false, SystemLanguage::Russian, "PLAY"},                               // an empty text is no entry
      {{R"(RU:ИГРАТЬ\nСЕЙЧАС)"}, true, SystemLanguage::Russian, R"(ИГРАТЬ\nСЕЙЧАС)"},  // no line-break conversion
  };
  for (const Case& c : cases) {
    eng::Object* o = Widget("PLAY");
    auto* loc = o->AddComponent<SimpleLocalization>(c.locs, c.defaultAsEnglish);
    Set(c.lang);
    o->SetActive(true);
    EXPECT_EQ(TextOf(o), c.expected) << eng::LanguageName(c.lang) << " / " << (c.locs.empty() ? "" : c.locs[0]);
    // The added entry is counted even when a written English one exists: two written entries plus
    // one make three.
    EXPECT_EQ(loc->m_locs.size(), c.locs.size() + (c.defaultAsEnglish ? 1 : 0));
  }
}

TEST_F(LocWidget, AddToTakesTheEntriesOfTheSceneText) {
  // The second argument names the source of the document. The text's key is the English scene
  // text, which is what AddTo looks up.
  LocTable table;
  ASSERT_TRUE(table.AddDocument({{"languages", {"Polish"}}, {"texts", {{"RESTART", "OD NOWA"}}}}, "pl"));
  Set(SystemLanguage::Polish);
  eng::Object* active = m_scene.CreateObject("restart");
  // The text component has to be there before AddTo, which takes the key from it and, on an active
  // object, translates at once.
  active->AddComponent<eng::UIText>("RESTART");
  SimpleLocalization::AddTo(active, table);
  EXPECT_EQ(TextOf(active), "OD NOWA") << "an active widget is translated at once";
}

TEST_F(LocWidget, WidgetWithoutTextIsSkippedWithOneLine) {
  eng::Object* o = m_scene.CreateObject("no text");
  // The object is active, so the component is enabled while it is being added; the capture must
  // already be running to catch the line.
  testing::LogCapture log;
  o->AddComponent<SimpleLocalization>(std::vector<std::string>{"RU:X"});
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
}

// ---------------------------------------------------------------------------------------------
// LocTable

TEST(LocTableDocuments, BadDocumentsAndEntriesAreLoggedAndLeftOut) {
  LocTable table;
  testing::LogCapture log;
  // Three ways to be refused: an unknown language name, no texts, and no languages. Each costs one
  // log line and leaves nothing behind, so Languages() stays empty.
  EXPECT_FALSE(table.AddDocument({{"languages", {"Klingon"}}, {"texts", {{"OK", "x"}}}}, "a.json"));
  EXPECT_FALSE(table.AddDocument({{"languages", {"German"}}}, "b.json"));
  EXPECT_FALSE(table.AddDocument({{"texts", {{"OK", "x"}}}}, "c.json"));
  EXPECT_EQ(log.lines.size(), 3u) << log.Joined();
  EXPECT_TRUE(table.Languages().empty());

  // The three earlier lines are dropped so that the next count covers the German document alone.
  log.lines.clear();
  // Faults inside a usable document don't refuse it. The empty PLAY and the number under SOUND are
  // left out, which leaves OK and RESTART, the two texts counted below. "Unknown" is not served
  // either, and everything shares one log line.
  ASSERT_TRUE(table.AddDocument({{"languages", {"German", "Unknown"}},
                                 {"texts", {{"OK", "OK"}, {"PLAY", ""}, {"SOUND", 3}, {"RESTART", "NEUSTART"}}}},
                                "de.json"));
  EXPECT_EQ(log.lines.size(), 1u) << "one line for the whole file\n" << log.Joined();
  const LocLanguage* de = table.ForLanguage(SystemLanguage::German);
  // de is dereferenced next, so a null result must end the test here.
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->texts.size(), 2u);
  EXPECT_EQ(table.ForLanguage(SystemLanguage::Unknown), nullptr);

  // A language already served keeps its first file.
  EXPECT_FALSE(table.AddDocument({{"languages", {"German"}}, {"texts", {{"OK", "JA"}}}}, "de2.json"));
  // Still the first file's text: the refused document has neither replaced "OK" by "JA" nor added
  // a second DE entry.
  EXPECT_EQ(table.EntriesFor("OK"), (std::vector<std::string>{"DE:OK"}));
}

TEST(LocTableDocuments, EntriesFollowTheLanguageTableAndSharedFilesGiveEveryCode) {
  // The documents are added out of order on purpose, Vietnamese first and Arabic last, so the
  // order of the entries can't come from the order of loading.
  LocTable table;
  ASSERT_TRUE(table.AddDocument({{"languages", {"Vietnamese"}}, {"texts", {{"PLAY", "CHƠI"}}}}, "vi"));
  ASSERT_TRUE(
      table.AddDocument({{"languages", {"ChineseSimplified", "Chinese"}}, {"texts", {{"PLAY", "开始"}}}}, "zh"));
  ASSERT_TRUE(table.AddDocument({{"languages", {"Arabic"}}, {"texts", {{"PLAY", "العب"}, {"OK", "حسنًا"}}}}, "ar"));
  // Arabic (value 1) comes before Vietnamese (39) and Simplified Chinese (40). The shared file
  // keeps its two codes together in the order it lists them, so ZH stands last although Chinese
  // has the value 6. A language without the key adds no entry, as "OK" shows next.
  EXPECT_EQ(table.EntriesFor("PLAY"), (std::vector<std::string>{"AR:العب", "VI:CHƠI", "zh-CN:开始", "ZH:开始"}));
  EXPECT_EQ(table.EntriesFor("OK"), (std::vector<std::string>{"AR:حسنًا"}));
  EXPECT_TRUE(table.EntriesFor("NONE").empty());

  eng::Scene scene;
  // Pairs() hands the whole table to a dictionary, which checks that the entries built here are
  // also matched by the look-up.
  auto* loc = scene.CreateObject("loc")->AddComponent<SimpleLocProc>(table.Pairs());
  eng::DeviceInfo::Instance().SetLanguage(SystemLanguage::Chinese);
  EXPECT_EQ(loc->GetLocalize("PLAY"), "开始");
  // A plain TEST has no fixture to restore the device language, so it is reset by hand.
  eng::DeviceInfo::Instance().Reset();
}

TEST(LocTableDocuments, MissingFolderLeavesEveryTextEnglish) {
  eng::Scene scene;
  // Created without pairs, the dictionary is empty, and a failed load must leave it usable: each
  // look-up falls back to its key.
  auto* loc = scene.CreateObject("loc")->AddComponent<SimpleLocProc>();
  testing::LogCapture log;
  EXPECT_FALSE(loc->LoadFolder("/nonexistent/localization"));
  EXPECT_EQ(log.lines.size(), 1u) << log.Joined();
  EXPECT_EQ(loc->GetLocalize("PLAY"), "PLAY");
}

// ---------------------------------------------------------------------------------------------
// The shipped translation lists

class ShippedLists : public ::testing::Test {
 protected:
  // Runs once for the suite, so the lists are read a single time and shared by its tests, which
  // must not change them. The outcome and the log are stored rather than checked here, and SetUp
  // reports them for each test.
  static void SetUpTestSuite() {
    s_table = new LocTable();
    testing::LogCapture log;
    s_loaded = s_table->LoadFolder(kLocDir);
    s_loadLog = log.Joined();
  }
  static void TearDownTestSuite() {
    delete s_table;
    s_table = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a table
  // that loaded without a log line.
  void SetUp() override {
    ASSERT_TRUE(s_loaded) << "no translation list read from " << kLocDir;
    ASSERT_EQ(s_loadLog, "") << "the shipped lists must load without a fault";
  }
  // Needs an English list in the table, as the pointer is dereferenced unchecked; the first test
  // of the suite asserts that there is one.
  static const LocLanguage& English() { return *s_table->ForLanguage(SystemLanguage::English); }

  // A multiset ignores order but keeps counts: a translation may move {0}, while dropping one of
  // two equal slots still shows as a difference.
  static std::multiset<std::string> Placeholders(const std::string& s) {
    static const std::regex slot(R"(\{\d+\})");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), slot); it != std::sregex_iterator(); ++it)
      out.insert(it->str());
    return out;
  }
  // Slot numbers are included, so "SCORE: {0}" yields "0" and "Score 300!" yields "300". Digits
  // are compared as text, so "300" written as "3 00" is a difference.
  static std::multiset<std::string> Numbers(const std::string& s) {
    static const std::regex digits(R"(\d+)");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), digits); it != std::sregex_iterator(); ++it)
      out.insert(it->str());
    return out;
  }

  // Static because SetUpTestSuite runs before any fixture object exists; inline lets them be
  // defined inside the class.
  static inline LocTable* s_table = nullptr;
  static inline bool s_loaded = false;
  static inline std::string s_loadLog;
};

TEST_F(ShippedLists, EveryLanguageOfTheTableHasOneListWithEveryKey) {
  ASSERT_NE(s_table->ForLanguage(SystemLanguage::English), nullptr);
  const LocLanguage& en = English();
  for (const auto& [key, text] : en.texts) EXPECT_EQ(text, key) << "English keys are their own text";

  // The last value, Unknown, is left out: it has no list of its own and is served by English.
  for (int i = 0; i < eng::kSystemLanguageCount - 1; ++i) {
    const auto lang = SystemLanguage(i);
    const LocLanguage* l = s_table->ForLanguage(lang);
    ASSERT_NE(l, nullptr) << eng::LanguageName(lang) << " has no translation list";
    // Checking both directions makes the key sets equal: this loop finds missing keys, the next
    // one finds extra or misspelt ones.
    for (const auto& [key, text] : en.texts)
      EXPECT_NE(l->Find(key), nullptr) << l->origin << " lacks \"" << key << "\"";
    for (const auto& [key, text] : l->texts)
      EXPECT_NE(en.Find(key), nullptr) << l->origin << " has a key English does not: \"" << key << "\"";
  }
}

TEST_F(ShippedLists, TranslationsKeepPlaceholdersAndNumbersAndHaveNoStrayWhitespace) {
  for (const LocLanguage& l : s_table->Languages()) {
    for (const auto& [key, text] : l.texts) {
      // Adds the list and the key to every failure below, as most of the checks print just the
      // text.
      SCOPED_TRACE(l.origin + " / " + key);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(Placeholders(text), Placeholders(key));
      EXPECT_EQ(Numbers(text), Numbers(key)) << "the goal's number or the x2 is lost: " << text;
      EXPECT_NE(text.back(), ' ');
      EXPECT_NE(text.front(), ' ');
      EXPECT_EQ(text.find('\n'), std::string::npos) << "line breaks are the layout's business";
      // Formatting with the numbers a screen passes gives no placeholder fault.
      if (!Placeholders(key).empty()) {
        testing::LogCapture log;
        // One argument is enough while keys use {0} alone. A key with a {1} would log a fault here
        // until this array gets a second value.
        const std::array<LocArg, 1> args{LocArg(120)};
        const std::string shown = CompositeFormat(text, args);
        EXPECT_NE(shown.find("120"), std::string::npos);
        EXPECT_TRUE(log.lines.empty()) << log.Joined();
      }
    }
  }
}

TEST_F(ShippedLists, KeysTheGameLooksUpExistAndEveryKeyBelongsToAScreen) {
  // The texts the screens pass at run time: message line, score lines, shop messages, the
  // skin goal lines and the consent message.
  const char* lookedUp[] = {
      "SCORE: {0}",
      "BEST: {0}",
      "PLAY MORE TO UNLOCK ALL",
      "PLEASE WAIT!",
      "No internet connection!",
      "Score 300!",
      "Score 200 in one game!",
      "Score 500!",
      "Play the game 50 times!",
      "Complete 70 levels!",
      "Watch 10 videos by tapping Continue!",
      "Play the game 3 days in a row!",
      "Complete 100 levels!",
      "Score 1000!",
      "Play the game 7 days in a row!",
      "Complete 150 levels!",
  };
  const LocLanguage& en = English();
  // Compares exact text, so a changed punctuation mark in a screen's string must be changed in the
  // lists as well.
  for (const char* key : lookedUp) EXPECT_NE(en.Find(key), nullptr) << "\"" << key << "\" has no translations";

  // Two checks work together: a key listed for a screen must exist in English, and an English key
  // must be listed for at least one screen. A set is enough because a key may appear on several
  // screens.
  std::set<std::string> onScreens;
  for (const auto& [screen, keys] : s_table->Screens())
    for (const auto& key : keys) {
      EXPECT_NE(en.Find(key), nullptr) << screen << " lists an unknown key \"" << key << "\"";
      onScreens.insert(key);
    }
  for (const auto& [key, text] : en.texts) EXPECT_TRUE(onScreens.count(key)) << "\"" << key << "\" is on no screen";
}

// Every literal key in the game's sources passed to a look-up must have translations, so a
// screen that starts showing a new text cannot ship it English-only by accident.
TEST_F(ShippedLists, LiteralKeysInTheGameSourcesExist) {
  // Group 1 catches a string literal standing as the first argument: Localize("PLEASE WAIT!")
  // gives PLEASE WAIT!. The part \\. steps over an escaped character, so a \" inside the literal
  // doesn't end it. Keys passed through a variable are not seen, which is why the test above lists
  // the run-time keys by hand.
  static const std::regex call(
      R"rx((?:GetLocalize|GetLocalizeFormat|Localize|WriteMessage|ShowMessage|m_msg(?:->|\.)Show)\(\s*"((?:[^"\\]|\\.)*)")rx");
  const LocLanguage& en = English();
  int seen = 0;
  // The game's folders as tools/check-layers.py orders them; a folder that is renamed must be
  // renamed here too, not skipped in silence.
  for (const char* dir :
       {"base", "widgets", "fx", "tower", "ball", "bonus", "ads", "screens", "consent", "game", "app"}) {
    const std::filesystem::path root = std::filesystem::path(QP_SOURCE_DIR) / dir;
    if (!std::filesystem::exists(root)) {
      ADD_FAILURE() << root.string() << " is gone: update the folder list of this test";
      // Iterating over a missing folder would throw, so the failure is noted and the other folders
      // are still searched.
      continue;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
      std::ifstream f(e.path());
      std::stringstream ss;
      ss << f.rdbuf();
      const std::string src = ss.str();
      for (auto it = std::sregex_iterator(src.begin(), src.end(), call); it != std::sregex_iterator(); ++it) {
        // The literal is captured as it stands in the source, with its escapes; the list holds the
        // real characters, so the two can be compared only after the conversion below.
        std::string key = (*it)[1].str();
        // The C++ escapes that keys use.
        for (size_t p; (p = key.find("\\n")) != std::string::npos;) key.replace(p, 2, "\n");
        // Each round removes one backslash, so the search can start again from the beginning and
        // still ends.
        for (size_t p; (p = key.find("\\\"")) != std::string::npos;) key.replace(p, 2, "\"");
        if (key.empty()) continue;  // clearing a line is no look-up
        ++seen;
        EXPECT_NE(en.Find(key), nullptr) << e.path().string() << " looks up \"" << key
                                         << "\", which has no translations";
      }
    }
  }
  // The number of literals found goes into the test report for reading; it is not checked.
  RecordProperty("literal_keys", seen);
}

TEST_F(ShippedLists, EveryTranslationIsDrawnByTheUiFonts) {
  eng::FontLibrary fonts;
  fonts.LoadChain(std::string(QP_CONTENT_DIR) + "/fonts.json");
  // With no font loaded every text would fail below, so the test stops with the likely cause
  // instead.
  ASSERT_FALSE(fonts.Empty()) << "no fonts found: install fonts-noto-core";
  eng::TextShaper shaper(fonts);
  // The check is live: a script outside the chain (Ethiopic) is reported missing.
  ASSERT_GT(shaper.Layout("ሰላም", eng::TextStyle{}, eng::Vec2(0, 0)).missingGlyphs, 0);
  for (const LocLanguage& l : s_table->Languages()) {
    for (const auto& [key, text] : l.texts) {
      // Bold is laid out separately because a bold face can lack characters that the regular one
      // has.
      for (bool bold : {false, true}) {
        eng::TextStyle style;
        style.bold = bold;
        const eng::TextLayout layout = shaper.Layout(text, style, eng::Vec2(0, 0));
        std::string missing;
        // Glyph 0 is the font's "missing" glyph. For each one, byteOffset leads back to its place
        // in the UTF-8 text; the first code point decoded from there is printed in hex, at least
        // four digits wide, so the message names the characters to add.
        for (const auto& g : layout.glyphs)
          if (g.glyph == 0)
            missing += " U+" + [&] {
              char buf[16];
              std::snprintf(buf, sizeof buf, "%04X", unsigned(eng::DecodeUtf8(text.substr(g.byteOffset))[0]));
              return std::string(buf);
            }();
        EXPECT_EQ(layout.missingGlyphs, 0) << l.origin << " / " << key << (bold ? " (bold)" : "") << ": \"" << text
                                           << "\" has characters no UI font draws:" << missing;
        // An empty layout has no missing glyphs either and would pass the check above, hence this
        // second one.
        EXPECT_FALSE(layout.glyphs.empty()) << l.origin << " / " << key;
      }
    }
  }
}

TEST_F(ShippedLists, TheDictionaryServesEachDeviceItsOwnList) {
  eng::Scene scene;
  // A second, separate load through the component's own LoadFolder; its answers are compared with
  // the suite's table, so the path from file to look-up is covered for each language.
  auto* loc = scene.CreateObject("loc")->AddComponent<SimpleLocProc>();
  ASSERT_TRUE(loc->LoadFolder(kLocDir));
  // This loop includes Unknown, unlike the one over the lists, and expects it to get the English
  // texts.
  for (int i = 0; i < eng::kSystemLanguageCount; ++i) {
    const auto lang = SystemLanguage(i);
    eng::DeviceInfo::Instance().SetLanguage(lang);
    const LocLanguage* l = s_table->ForLanguage(lang == SystemLanguage::Unknown ? SystemLanguage::English : lang);
    ASSERT_NE(l, nullptr);
    // Find is dereferenced without a check, which relies on each list having every English key, as
    // the first test of the suite demands.
    for (const auto& [key, text] : English().texts)
      EXPECT_EQ(loc->GetLocalize(key), *l->Find(key)) << eng::LanguageName(lang) << " / " << key;
  }
  // ShippedLists doesn't restore the device language by itself.
  eng::DeviceInfo::Instance().Reset();
}

// The browser's content folder holds the English list and the player's list alone (the page
// fetches only that one): read from such a folder, the dictionary gives that player every
// text the whole folder gives, in every language.
TEST_F(ShippedLists, TheEnglishListAndThePlayersOwnServeThePlayerAsTheWholeFolderDoes) {
  eng::Scene scene;
  auto* whole = scene.CreateObject("whole")->AddComponent<SimpleLocProc>();
  ASSERT_TRUE(whole->LoadFolder(kLocDir));
  std::string folder = (std::filesystem::temp_directory_path() / "qp-player-loc-XXXXXX").string();
  // mkdtemp replaces the six X in the string itself, so it needs the writable buffer, and the path
  // must be taken from folder after the call.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::filesystem::path dir = folder;
  for (int i = 0; i < eng::kSystemLanguageCount; ++i) {
    const auto lang = SystemLanguage(i);
    SCOPED_TRACE(eng::LanguageName(lang));
    // Emptied for each language; otherwise the lists copied in earlier rounds would stay and hide
    // a text that the two files alone don't give.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A set because the player's list can be the English one: copying the same file twice would
    // fail on the existing target. Unknown has no list, so it is served by the English file alone.
    std::set<std::string> files{English().origin};
    if (const LocLanguage* own = s_table->ForLanguage(lang)) files.insert(own->origin);
    for (const std::string& f : files) std::filesystem::copy_file(std::filesystem::path(kLocDir) / f, dir / f);
    // A new dictionary for each round, so nothing loaded for the previous language remains. Both
    // dictionaries are asked through their pointers, so it doesn't matter which one is the
    // registered instance.
    auto* player = scene.CreateObject("player")->AddComponent<SimpleLocProc>();
    ASSERT_TRUE(player->LoadFolder(dir.string()));
    eng::DeviceInfo::Instance().SetLanguage(lang);
    for (const auto& [key, text] : English().texts) EXPECT_EQ(player->GetLocalize(key), whole->GetLocalize(key)) << key;
  }
  std::filesystem::remove_all(dir);
  eng::DeviceInfo::Instance().Reset();
}

}  // namespace
}  // namespace qp

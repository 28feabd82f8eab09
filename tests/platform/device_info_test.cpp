// The device language from locales and the environment, the language name table, and the
// screen options of the command line.
#include "engine/platform/device_info.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/platform/system_language.h"

namespace {

using eng::SystemLanguage;
using L = eng::SystemLanguage;

// ParseLocale cuts the text at the encoding, lower-cases the language and upper-cases the region,
// so "EN-gb" gives "en" and "GB". A modifier counts only where it names a script: "sr_RS@latin"
// gives "Latn", while the "@euro" of "pt_BR.utf8@euro" leaves the script empty. When the language
// part is not acceptable the region goes too: "1234_US" yields three empty strings. "C" and
// "POSIX" are let through although "x" and "english", of like length, are not.
TEST(Locale, ParsesPosixAndBcp47Forms) {
  struct Case {
    const char* text;
    const char* code;
    const char* region;
    const char* script;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "ru", "RU", ""},
      {"en_US", "en", "US", ""},
      {"de", "de", "", ""},
      {"pt_BR.utf8@euro", "pt", "BR", ""},
      {"zh-Hans-CN", "zh", "CN", "Hans"},
      {"zh_Hant_TW", "zh", "TW", "Hant"},
      {"zh_TW.Big5", "zh", "TW", ""},
      {"sr_RS@latin", "sr", "RS", "Latn"},
      {"es-419", "es", "419", ""},
      {"EN-gb", "en", "GB", ""},
      {"fil_PH", "fil", "PH", ""},
      {"C.UTF-8", "c", "", ""},
      {"POSIX", "posix", "", ""},
      {"", "", "", ""},
      {"x", "", "", ""},
      {"1234_US", "", "", ""},
      {"english", "", "", ""},
  };
  for (const Case& c : cases) {
    eng::LocaleInfo l = eng::ParseLocale(c.text);
    EXPECT_EQ(l.code, c.code) << c.text;
    EXPECT_EQ(l.region, c.region) << c.text;
    EXPECT_EQ(l.script, c.script) << c.text;
  }
}

// Region and script decide only among the Chinese variants here, and the script outranks the
// region: "zh_HK" is Traditional but "zh-Hans-HK" is Simplified, and a bare "zh" stays plain
// Chinese. Several codes may share one language, such as the older "iw" beside "he", or "sr", "hr"
// and "bs". An empty locale is Unknown, whereas "C" and "POSIX" mean English.
TEST(Locale, MapsToTheGameLanguages) {
  const std::map<std::string, SystemLanguage> cases = {
      {"ru_RU.UTF-8", L::Russian},
      {"en_US.UTF-8", L::English},
      {"af_ZA", L::Afrikaans},
      {"ar_EG", L::Arabic},
      {"eu_ES", L::Basque},
      {"be_BY", L::Belarusian},
      {"bg_BG", L::Bulgarian},
      {"ca_ES", L::Catalan},
      {"cs_CZ", L::Czech},
      {"da_DK", L::Danish},
      {"nl_NL", L::Dutch},
      {"et_EE", L::Estonian},
      {"fo_FO", L::Faroese},
      {"fi_FI", L::Finnish},
      {"fr_CA", L::French},
      {"de_AT", L::German},
      {"el_GR", L::Greek},
      {"he_IL", L::Hebrew},
      {"iw_IL", L::Hebrew},
      {"hu_HU", L::Hungarian},
      {"is_IS", L::Icelandic},
      {"id_ID", L::Indonesian},
      {"in_ID", L::Indonesian},
      {"it_IT", L::Italian},
      {"ja_JP", L::Japanese},
      {"ko_KR", L::Korean},
      {"lv_LV", L::Latvian},
      {"lt_LT", L::Lithuanian},
      {"nb_NO", L::Norwegian},
      {"nn_NO", L::Norwegian},
      {"pl_PL", L::Polish},
      {"pt_PT", L::Portuguese},
      {"pt-BR", L::Portuguese},
      {"ro_RO", L::Romanian},
      {"sr_RS", L::SerboCroatian},
      {"hr_HR", L::SerboCroatian},
      {"bs_BA", L::SerboCroatian},
      {"sk_SK", L::Slovak},
      {"sl_SI", L::Slovenian},
      {"es_MX", L::Spanish},
      {"sv_SE", L::Swedish},
      {"th_TH", L::Thai},
      {"tr_TR", L::Turkish},
      {"uk_UA", L::Ukrainian},
      {"vi_VN", L::Vietnamese},
      {"zh_CN", L::ChineseSimplified},
      {"zh_SG", L::ChineseSimplified},
      {"zh-Hans", L::ChineseSimplified},
      {"zh-Hans-HK", L::ChineseSimplified},
      {"zh_TW", L::ChineseTraditional},
      {"zh_HK", L::ChineseTraditional},
      {"zh-Hant", L::ChineseTraditional},
      {"zh", L::Chinese},
      {"C", L::English},
      {"POSIX", L::English},
      {"", L::Unknown},
      {"xx_XX", L::Unknown},
      {"ga_IE", L::Unknown},
  };
  // EXPECT_EQ on two C strings compares addresses, so this holds because equal languages give the
  // same name pointer. A LanguageName that built its text on each call would need EXPECT_STREQ
  // here. Going through the names makes a mismatch print languages instead of bare numbers.
  for (const auto& [text, language] : cases)
    EXPECT_EQ(eng::LanguageName(eng::LanguageFromLocale(eng::ParseLocale(text))), eng::LanguageName(language)) << text;
}

TEST(Locale, NamesFollowTheTranslationTableOrder) {
  // The translation lists rely on these numbers.
  EXPECT_EQ(int(L::Afrikaans), 0);
  // A language inserted or removed ahead of one of these values shifts it and all that follow,
  // Unknown's 42 included.
  EXPECT_EQ(int(L::English), 10);
  EXPECT_EQ(int(L::Russian), 30);
  EXPECT_EQ(int(L::SerboCroatian), 31);
  EXPECT_EQ(int(L::ChineseSimplified), 40);
  EXPECT_EQ(int(L::ChineseTraditional), 41);
  EXPECT_EQ(int(L::Unknown), 42);
  EXPECT_STREQ(eng::LanguageName(L::Belarusian), "Belarusian");
  EXPECT_STREQ(eng::LanguageName(L::Vietnamese), "Vietnamese");
  // The round trip also proves the names distinct: if two languages shared one, the lookup could
  // return only one of their numbers and the other would fail.
  for (int i = 0; i < eng::kSystemLanguageCount; ++i) {
    auto back = eng::LanguageFromName(eng::LanguageName(SystemLanguage(i)));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(int(*back), i);
  }
  // Lookup takes looser spellings too, with a hyphen, or in lower case with a space.
  EXPECT_EQ(eng::LanguageFromName("Serbo-Croatian"), L::SerboCroatian);
  EXPECT_EQ(eng::LanguageFromName("chinese simplified"), L::ChineseSimplified);
  // A name that is not found gives no value, not Unknown, so a caller can tell a bad name from a
  // language.
  EXPECT_FALSE(eng::LanguageFromName("Klingon").has_value());
  EXPECT_FALSE(eng::LanguageFromName("").has_value());
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and a variable set to the empty string counts as
// unset. LANGUAGE is a colon-separated list whose first non-empty entry wins, so ":ru" gives "ru",
// but it is consulted only when the others name a real locale: alone it yields an empty result.
TEST(Locale, EnvironmentFollowsTheGettextOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* locale;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, "it_IT"},
      {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, "de_DE"},
      {{{"LANG", "de_DE"}, {"LANGUAGE", "uk:ru"}}, "uk"},
      {{{"LANG", "de_DE"}, {"LANGUAGE", ":ru"}}, "ru"},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "uk"}}, "C.UTF-8"},  // LANGUAGE does not apply to C
      {{{"LANGUAGE", "uk"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Stands in for the process environment, so the result does not depend on the machine. Like
    // the real function it returns null for an unset name, which keeps unset and empty apart. The
    // pointer stays valid because the case owns the string.
    auto getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(eng::MessagesLocaleFromEnvironment(getenv), c.locale) << c.locale;
  }
}

TEST(DeviceInfo, CommandLineOverridesTheScreenAndTheWindowDoesNot) {
  eng::DeviceInfo info;
  EXPECT_EQ(info.ScreenWidth(), 1080);
  EXPECT_EQ(info.ScreenHeight(), 1920);
  EXPECT_EQ(info.Dpi(), 420);
  EXPECT_EQ(info.DeviceModel(), "desktop");

  // The same call is repeated after the options, where it must no longer change the size.
  info.ReportWindowSize(540, 960);
  EXPECT_EQ(info.ScreenWidth(), 540) << "without an option the window is the screen";

  using R = eng::DeviceInfo::OptionResult;
  struct Case {
    const char* option;
    const char* value;
    R result;
  };
  // The cases run in order on one DeviceInfo, so a later valid value replaces an earlier one and
  // the checks after the loop see what is left.
  const Case cases[] = {
      {"--screen", "1125x2436", R::Applied},
      {"--screen", "2340X1080", R::Applied},
      {"--screen", "1080", R::Invalid},
      {"--screen", "0x100", R::Invalid},
      {"--screen", "12x-5", R::Invalid},
      {"--screen", "10x10px", R::Invalid},
      {"--dpi", "460", R::Applied},
      {"--dpi", "4.5", R::Invalid},
      {"--dpi", "-1", R::Invalid},
      {"--device-model", "iPhone12,1", R::Applied},
      {"--device-model", "", R::Invalid},
      {"--lang", "Russian", R::Applied},
      {"--lang", "Elvish", R::Invalid},
      {"--seed", "5", R::NotMine},
      {"--safe-area", "96,0,68.5,0", R::Applied},
      {"--safe-area", "96,0,68", R::Invalid},
      {"--safe-area", "1,2,3,4,5", R::Invalid},
      {"--safe-area", "0,-1,0,0", R::Invalid},
      {"--safe-area", "0,,0,0", R::Invalid},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(info.ApplyOption(c.option, c.value, &error), c.result) << c.option << " " << c.value;
    // The error text is filled exactly when the result is Invalid; NotMine leaves it empty, so
    // another parser can still claim the option.
    EXPECT_EQ(error.empty(), c.result != R::Invalid) << c.option << " " << c.value;
  }
  // The size comes from "2340X1080", the last valid --screen. The four bad ones after it changed
  // nothing, not even "12x-5", whose first half is a good number.
  EXPECT_EQ(info.ScreenWidth(), 2340);
  EXPECT_EQ(info.ScreenHeight(), 1080);
  EXPECT_EQ(info.Dpi(), 460);
  EXPECT_EQ(info.DeviceModel(), "iPhone12,1");
  EXPECT_EQ(info.Language(), L::Russian);
  // The rejected lists after "96,0,68.5,0" left no partial values, and fractions are kept.
  EXPECT_EQ(info.SafeArea(), (eng::EdgeInsets{96, 0, 68.5f, 0}));
  info.ReportSafeArea({10, 10, 10, 10});
  EXPECT_EQ(info.SafeArea(), (eng::EdgeInsets{96, 0, 68.5f, 0})) << "the option stays over the browser's report";

  info.ReportWindowSize(540, 960);
  info.ReportDpi(96);
  EXPECT_EQ(info.ScreenWidth(), 2340) << "the command line wins over the window";
  EXPECT_EQ(info.Dpi(), 460);
}

TEST(DeviceInfo, LocaleSetsTheLanguage) {
  eng::DeviceInfo info;
  // With no script in the text, the region TW alone selects Traditional.
  info.SetLocale("zh_TW.UTF-8");
  EXPECT_EQ(info.Language(), L::ChineseTraditional);
  // The parsed parts stay readable beside the language derived from them.
  EXPECT_EQ(info.Locale().code, "zh");
  EXPECT_EQ(info.Locale().region, "TW");
}

}  // namespace

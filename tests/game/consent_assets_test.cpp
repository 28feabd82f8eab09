// The two consent assets: their readers on good and bad input, the shipped files (every
// language of the game has its popup, every text is there), the device-locale rules, and how
// the popup fills itself per language (button line breaks, fonts and size limits, logos).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "consent/consent_locale.h"
#include "consent/gdpr_window_controller.h"
#include "consent/user_consent_localization.h"
#include "consent/user_consent_settings.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "tower_log_capture.h"

namespace qp {
namespace {

// Binary mode keeps the UTF-8 bytes and line ends as they are on disk. A file that can't be opened
// gives an empty string and reports nothing here, so the caller must check what it makes of the
// text.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The build has to define QP_CONTENT_DIR as a string. The trailing slash lets the tests append a
// bare file name.
const std::string kAssetDir = std::string(QP_CONTENT_DIR) + "/consent/";

// EXPECT is used because ASSERT can't return from a function that has a result. After a failed
// read the caller still gets an object, perhaps with no languages in it, and carries on.
UserConsentLocalization ShippedLocalization() {
  UserConsentLocalization loc;
  std::string error;
  EXPECT_TRUE(ReadUserConsentLocalization(ReadFile(kAssetDir + "UserConsentLocalization.json"), loc, error)) << error;
  return loc;
}

TEST(ConsentAssetsTest, ShippedSettingsNameLinksCompanyAndALoadableLogo) {
  UserConsentSettings s;
  std::string error;
  ASSERT_TRUE(LoadUserConsentSettings(kAssetDir + "UserConsentSettings.json", s, error)) << error;
  EXPECT_TRUE(s.isCmpEnabled);
  EXPECT_EQ(s.termsLink.rfind("https://", 0), 0u);
  EXPECT_EQ(s.privacyLink.rfind("https://", 0), 0u);
  EXPECT_NE(s.termsLink, s.privacyLink);
  EXPECT_FALSE(s.companyName.empty());
  ASSERT_NE(s.companyLogo, nullptr);
  EXPECT_GT(s.companyLogo->Width(), 0);
  // The shipped asset names no second logo. Null is a valid state here: the popup then hides that
  // image.
  EXPECT_EQ(s.sharkLogo, nullptr);
}

TEST(ConsentAssetsTest, EveryGameLanguageAndHindiHaveACompletePopup) {
  const UserConsentLocalization loc = ShippedLocalization();
  // This loop passes on an empty list. The lookups below are what fail in that case, as every
  // index would be -1.
  for (const auto& lang : loc.localizations) {
    SCOPED_TRACE(lang.languageIso);
    EXPECT_FALSE(lang.GDPRHeader.empty());
    // The popup puts the company name in place of this marker, so a translation that lost it would
    // show no company at all.
    EXPECT_NE(lang.GDPRDescription.find(UserConsentLanguage::PlaceholderCompany), std::string::npos);
    EXPECT_FALSE(lang.GDPRAcceptButton.empty());
    EXPECT_FALSE(lang.GDPRTermsButton.empty());
    EXPECT_FALSE(lang.GDPRPrivacyButton.empty());
    EXPECT_NE(lang.GDPRTermsButton, lang.GDPRPrivacyButton);
  }
  // Each system language resolves to an entry of its own language, never to the fallback.
  for (int i = 0; i < eng::kSystemLanguageCount - 1; ++i) {
    // The loop bound leaves out the enum's last value, so a language put in that slot would go
    // unchecked.
    const auto language = eng::SystemLanguage(i);
    const std::string iso = SystemLanguageLocale(language);
    SCOPED_TRACE(eng::LanguageName(language));
    const int index = loc.FindLanguage(iso);
    ASSERT_GE(index, 0);
    // Only the part before the hyphen is compared: "pt-br" gives "pt". An iso without a hyphen
    // makes find return npos, and substr then keeps the whole text.
    EXPECT_EQ(loc.localizations[size_t(index)].LanguagePart(), iso.substr(0, iso.find('-')));
  }
  for (const char* iso : {"hi-in", "zh-tw", "zh-cn", "iw-il", "hr-hr", "th-th", "ar-eg"})
    EXPECT_GE(loc.FindLanguage(iso), 0) << iso;
  // Both isos share the language part "zh", so the check in the loop can't tell them apart. If one
  // fell back to the language part it could land on the other's entry, and the two descriptions
  // would be equal.
  EXPECT_NE(loc.localizations[size_t(loc.FindLanguage("zh-tw"))].GDPRDescription,
            loc.localizations[size_t(loc.FindLanguage("zh-cn"))].GDPRDescription);
}

TEST(ConsentAssetsTest, LanguageLookupIgnoresCaseThenFallsBackToTheLanguagePart) {
  UserConsentLocalization loc;
  // The order of this list gives the indexes expected below: en-US 0, pt-BR 1, pt-PT 2, iw-IL 3.
  for (const char* iso : {"en-US", "pt-BR", "pt-PT", "iw-IL"})
    loc.localizations.push_back({iso, "d", "a", "h", "t", "p"});
  // An exact match wins over an earlier entry of the same language: "pt-pt" gives 2 although pt-BR
  // stands first. "pt-ao" has no entry, so its part "pt" takes the first Portuguese one, index 1.
  // An unlisted language and an empty iso both give -1, with no fallback to English at this level.
  struct Case {
    const char* iso;
    int index;
  } cases[] = {{"EN-us", 0}, {"pt-pt", 2}, {"pt-ao", 1}, {"iw", 3}, {"de-de", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(loc.FindLanguage(c.iso), c.index) << c.iso;

  testing::LogCapture logs;
  // False reports that the language was not found, yet the object stays usable: English becomes
  // the current language.
  EXPECT_FALSE(loc.SetLanguage("de-DE"));
  EXPECT_EQ(loc.currentLanguage, "en-us");
  EXPECT_EQ(loc.currentLanguageIndex, 0);
  EXPECT_NE(logs.Joined().find("[Vell User Consent Manager] Can't find language with iso de-DE!"), std::string::npos);
  EXPECT_TRUE(loc.SetLanguage("PT-br"));
  EXPECT_EQ(loc.currentLanguage, "pt-br");
  // currentLanguage is kept in lower case, while the entry keeps the spelling of the asset. Code
  // that compares the two must ignore case.
  EXPECT_EQ(loc.Current().languageIso, "pt-BR");
}

TEST(ConsentAssetsTest, DeviceLocaleUsesTheLocaleOnlyWhenItNamesTheDeviceLanguage) {
  eng::DeviceInfo device;
  // The codes he and id come out in their older forms iw and in, which the asset's entries use for
  // Hebrew. The script name in "zh-Hant" becomes a region, zh-tw. In the en_GB row the locale
  // names English but the device speaks Chinese, so the locale is dropped and the language
  // supplies zh-tw. An empty locale stays empty.
  struct Case {
    const char* locale;
    std::optional<eng::SystemLanguage> lang;  // --lang
    const char* expected;
  } cases[] = {
      {"pt_BR.UTF-8", std::nullopt, "pt-br"},
      {"he_IL.UTF-8", std::nullopt, "iw-il"},
      {"id_ID", std::nullopt, "in-id"},
      {"hi_IN.UTF-8", std::nullopt, "hi-in"},  // not a game language: the popup still speaks it
      {"zh-Hant", std::nullopt, "zh-tw"},
      {"C", eng::SystemLanguage::Arabic, "ar"},
      {"C.UTF-8", std::nullopt, "en-us"},
      {"en_GB.UTF-8", eng::SystemLanguage::ChineseTraditional, "zh-tw"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // One device serves all rows, so a language forced by one row has to be cleared before a row
    // that sets none.
    device.Reset();
    device.SetLocale(c.locale);
    if (c.lang) device.SetLanguage(*c.lang);
    EXPECT_EQ(DeviceConsentLocale(device), c.expected) << c.locale;
  }
}

TEST(ConsentAssetsTest, ReadersKeepDefaultsOnBadInput) {
  testing::LogCapture logs;
  UserConsentSettings s;
  std::string error;
  // A root that isn't an object and text that isn't complete JSON both fail the whole read.
  EXPECT_FALSE(ReadUserConsentSettings("[1, 2]", s, error));
  EXPECT_FALSE(ReadUserConsentSettings("{", s, error));
  // A field of the wrong type doesn't fail the read. "yes" is not taken for true nor 5 for a link;
  // both fields keep their defaults, the good field is still read, and one log line names the bad
  // ones together.
  ASSERT_TRUE(ReadUserConsentSettings(R"({"isCmpEnabled": "yes", "termsLink": 5, "companyName": "V"})", s, error));
  EXPECT_FALSE(s.isCmpEnabled);
  EXPECT_TRUE(s.termsLink.empty());
  EXPECT_EQ(s.companyName, "V");
  EXPECT_NE(logs.Joined().find("isCmpEnabled, termsLink"), std::string::npos) << logs.Joined();

  UserConsentLocalization loc;
  EXPECT_FALSE(ReadUserConsentLocalization(R"({"localizations": {}})", loc, error));
  EXPECT_FALSE(ReadUserConsentLocalization("null", loc, error));
  // Of three entries one survives: the first has no iso to be found by, and 7 is no object. The
  // third stays although its header is a number, which reads as empty text.
  ASSERT_TRUE(ReadUserConsentLocalization(
      R"({"localizations": [{"GDPRHeader": "no iso"}, 7, {"languageIso": "fr-FR", "GDPRHeader": 3, "GDPRAcceptButton": "OK"}]})",
      loc, error));
  ASSERT_EQ(loc.localizations.size(), 1u);
  EXPECT_EQ(loc.localizations[0].GDPRHeader, "");
  EXPECT_EQ(loc.localizations[0].GDPRAcceptButton, "OK");
}

TEST(ConsentAssetsTest, LogoFilesMustSitBesideTheAsset) {
  testing::LogCapture logs;
  const std::string dir = ::testing::TempDir() + "/qp-consent-logo";
  std::filesystem::create_directories(dir);
  // The first name climbs out of the folder; the second is a plain name with no file behind it.
  // Both logos end up null, so only the log line shows that the first was refused for its form.
  // The temporary stream closes at the end of the statement, before the file is loaded.
  std::ofstream(dir + "/UserConsentSettings.json")
      << R"({"companyLogo": "../UserConsentSettings.json", "sharkLogo": "missing.png"})";
  UserConsentSettings s;
  std::string error;
  // A bad logo costs only the logo, while a missing settings file, tried further down, fails the
  // load.
  ASSERT_TRUE(LoadUserConsentSettings(dir + "/UserConsentSettings.json", s, error));
  EXPECT_EQ(s.companyLogo, nullptr);
  EXPECT_EQ(s.sharkLogo, nullptr);
  EXPECT_NE(logs.Joined().find("not a plain file name"), std::string::npos);
  EXPECT_FALSE(LoadUserConsentSettings(dir + "/nothing.json", s, error));
  std::filesystem::remove_all(dir);
}

TEST(ConsentAssetsTest, LongButtonTextsBreakAtTheirLastSpace) {
  // Trimming comes before counting: the padded "Privacy Policy" has 18 characters with its blanks
  // and would reach the limit, but 14 without them, so it stays on one line. From 18 letters on,
  // the last space turns into the line break, which keeps the first line as long as possible.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Terms of Use", "Terms of Use"},
      {"  Privacy Policy \n", "Privacy Policy"},
      {"Conditions d'utilisation", "Conditions\nd'utilisation"},
      {"Politica de privacidade", "Politica de\nprivacidade"},
      {"Datenschutzerklärung", "Datenschutzerklärung"},     // 20 letters, no space
      {"Privacy and terms", "Privacy and terms"},           // 17: stays on one line
      {"Privacy and terms!", "Privacy and\nterms!"},        // 18
      {"Условия использования", "Условия\nиспользования"},  // counted in letters, not bytes
      {"Условия", "Условия"},                               // 14 bytes, 7 letters
  };
  for (const Case& c : cases) EXPECT_EQ(GDPRWindowController::ButtonText(c.in), c.out) << c.in;
}

// Calls Initialize directly on a popup built by hand, with no main loop or consent manager, so
// each check sees just what Initialize set.
class PopupFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Object* root = scene.CreateObject("Popup");
    c = root->AddComponent<GDPRWindowController>();
    for (auto [ref, name] :
         {std::pair{&c->m_txtHeader, "H"}, std::pair{&c->m_txtDescription, "D"}, std::pair{&c->m_txtTerms, "T"},
          std::pair{&c->m_txtPrivacy, "P"}, std::pair{&c->m_txtAccept, "A"}, std::pair{&c->m_txtLanguageCode, "C"}}) {
      // The size of 50 is the baseline for the font tests: Thai buttons must change it to 80, and
      // Hindi ones must leave it.
      auto* t = scene.CreateObject(name, root)->AddComponent<eng::UIText>("", 50.0f);
      *ref = t;
    }
    c->m_imgCompanyLogo = scene.CreateObject("Logo", root)->AddComponent<eng::UIImage>();
    c->m_imgSecondLogo = scene.CreateObject("Logo2", root)->AddComponent<eng::UIImage>();
    settings.companyName = "Vell Works";
    settings.companyLogo = eng::Texture::Create(2, 2);
    settings.debugBuild = true;
  }
  // Settings are read during this call, so a test has to change them first. A failed ASSERT leaves
  // only Fill, not the test. The localization ends with this function, so the popup can't rely on
  // it afterwards.
  void Fill(const char* iso) {
    const UserConsentLocalization loc = ShippedLocalization();
    const int index = loc.FindLanguage(iso);
    ASSERT_GE(index, 0);
    c->Initialize(loc.localizations[size_t(index)], settings, iso);
  }
  eng::Scene scene;
  // Owned by the scene, as are the texts and images it points to.
  GDPRWindowController* c = nullptr;
  UserConsentSettings settings;
};

TEST_F(PopupFillTest, EachScriptGetsItsFontAndLimits) {
  Fill("th");
  for (auto* t : {&c->m_txtHeader, &c->m_txtDescription, &c->m_txtTerms, &c->m_txtPrivacy, &c->m_txtAccept})
    EXPECT_EQ((*t)->Font(), "Thai");
  EXPECT_TRUE(c->m_txtHeader->AutoSize());
  EXPECT_TRUE(c->m_txtDescription->AutoSize());
  EXPECT_FLOAT_EQ(c->m_txtTerms->FontSize(), 80);
  EXPECT_FLOAT_EQ(c->m_txtPrivacy->FontSize(), 80);
}

TEST_F(PopupFillTest, HindiUsesTheDevanagariFontAndKeepsTheCompanyInTheDescription) {
  Fill("hi");
  for (auto* t : {&c->m_txtHeader, &c->m_txtDescription, &c->m_txtTerms, &c->m_txtPrivacy, &c->m_txtAccept})
    EXPECT_EQ((*t)->Font(), "Devanagari");
  EXPECT_NE(c->m_txtDescription->Text().find("Vell Works"), std::string::npos);
  EXPECT_EQ(c->m_txtDescription->Text().find("<companyname>"), std::string::npos);
  EXPECT_EQ(c->m_txtAccept->Text(), "स्वीकार करें");
  EXPECT_FLOAT_EQ(c->m_txtTerms->FontSize(), 50) << "the size limits are Thai only";
}

TEST_F(PopupFillTest, RightToLeftDescriptionsReadFromTheRightWithoutASecondLogo) {
  Fill("ar");
  // Arabic gets no font of its own here, unlike Thai and Hindi, so the name stays empty.
  EXPECT_EQ(c->m_txtHeader->Font(), "");
  EXPECT_EQ(c->m_txtDescription->Alignment(), eng::TextAlign::Right);
  EXPECT_EQ(c->m_imgCompanyLogo->GetTexture(), settings.companyLogo);
  EXPECT_FALSE(c->m_imgSecondLogo->GetObject()->ActiveSelf()) << "no second logo given";
  EXPECT_FALSE(c->m_txtLanguageCode->GetObject()->ActiveSelf()) << "debug builds hide the code";
}

TEST_F(PopupFillTest, LeftToRightWithASecondLogoInAReleaseBuild) {
  settings.sharkLogo = eng::Texture::Create(1, 1);
  settings.debugBuild = false;
  Fill("en-US");
  EXPECT_EQ(c->m_txtDescription->Alignment(), eng::TextAlign::Center);
  EXPECT_TRUE(c->m_imgSecondLogo->GetObject()->ActiveSelf());
  EXPECT_EQ(c->m_imgSecondLogo->GetTexture(), settings.sharkLogo);
  EXPECT_TRUE(c->m_txtLanguageCode->GetObject()->ActiveSelf());
  // The code is shown as it was passed in, with its capitals kept.
  EXPECT_EQ(c->m_txtLanguageCode->Text(), "en-US");
}

}  // namespace
}  // namespace qp

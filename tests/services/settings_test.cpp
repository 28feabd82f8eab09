// Build settings: typed reads, environment overrides and the masking of secrets in logs.
#include "engine/services/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "services/service_test_util.h"

namespace {

// Sets an environment variable for one test and removes it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(m_name); }

 private:
  // Only the pointer is kept, so the name has to outlive the object. The string literals used in
  // these tests last for the whole run.
  const char* m_name;
};

// JSON numbers, booleans and texts that look like numbers or flags are mixed on purpose, so that
// each getter has conversions to accept and to refuse. The empty token gets its value from the
// environment in the masking test.
const char* kDocument = R"({
  "remote_config_url": "https://config.example.invalid/v1",
  "probe_timeout_seconds": 3,
  "probe_timeout_text": "12",
  "upload_enabled": true,
  "upload_flag_text": "0",
  "ratio": 1.5,
  "analytics_api_key": "AK-sup3r-s3cret",
  "attribution_sdk_key_android": "SDK-hidden-1",
  "empty_token": ""
})";

TEST(SettingsTest, TypedReadsWithDefaults) {
  eng::Settings settings;
  ASSERT_TRUE(settings.LoadText(kDocument, "test"));
  // The expected columns assume the defaults "def", -1 and false, so -1 means that GetInt refused
  // the value. For example "12" reads as 12, but 1.5 gives -1 and is not cut down to 1.
  struct {
    const char* key;
    std::string asString;
    int asInt;
    bool asBool;
  } cases[] = {
      {"remote_config_url", "https://config.example.invalid/v1", -1, false},
      {"probe_timeout_seconds", "3", 3, false},
      {"probe_timeout_text", "12", 12, false},
      {"upload_enabled", "true", -1, true},
      {"upload_flag_text", "0", 0, false},
      {"ratio", "1.5", -1, false},
      {"missing", "def", -1, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(settings.GetString(c.key, "def"), c.asString);
    EXPECT_EQ(settings.GetInt(c.key, -1), c.asInt);
    EXPECT_EQ(settings.GetBool(c.key, false), c.asBool);
  }
  // The default is flipped to true here, which shows that the answer for a missing key comes from
  // the caller.
  EXPECT_TRUE(settings.GetBool("missing", true));
  EXPECT_TRUE(settings.Has("ratio"));
  EXPECT_FALSE(settings.Has("missing"));
}

TEST(SettingsTest, EnvironmentOverridesTheFileAndAddsKeys) {
  eng::Settings settings;
  ASSERT_TRUE(settings.LoadText(kDocument, "test"));
  EXPECT_EQ(eng::Settings::EnvironmentName("remote_config_url"), "QP_REMOTE_CONFIG_URL");
  // These are set after LoadText, so the getters must look at the environment when they are called
  // and not only while loading.
  ScopedEnv url("QP_REMOTE_CONFIG_URL", "http://127.0.0.1:9/cfg");
  ScopedEnv timeout("QP_PROBE_TIMEOUT_SECONDS", "7");
  ScopedEnv flag("QP_UPLOAD_ENABLED", "false");
  // The document has no such key; the variable alone is enough to supply one.
  ScopedEnv added("QP_NOT_IN_FILE", "yes-here");
  EXPECT_EQ(settings.GetString("remote_config_url", ""), "http://127.0.0.1:9/cfg");
  EXPECT_EQ(settings.GetInt("probe_timeout_seconds", 0), 7);
  EXPECT_FALSE(settings.GetBool("upload_enabled", true));
  EXPECT_EQ(settings.GetString("not_in_file", ""), "yes-here");
  EXPECT_NE(settings.Describe().find("remote_config_url=http://127.0.0.1:9/cfg"), std::string::npos);
}

TEST(SettingsTest, SecretKeysAreRecognisedAndNeverDescribed) {
  // Matching ignores case and looks at more than a bare word: "key" alone, "keyboard_layout" and
  // "token_count" stay readable, while "ad_banner_unit_id" is masked.
  struct {
    const char* key;
    bool secret;
  } cases[] = {
      {"analytics_api_key", true},   {"social_client_token", true}, {"upload_secret", true},
      {"attribution_sdk_key", true}, {"sdk_key_ios", true},         {"Ads_SDK_Key_Android", true},
      {"remote_config_url", false},  {"keyboard_layout", false},    {"key", false},
      {"token_count", false},        {"probe_url", false},          {"ad_banner_unit_id", true},
  };
  for (auto& c : cases) EXPECT_EQ(eng::Settings::IsSecret(c.key), c.secret) << c.key;

  eng::Settings settings;
  ASSERT_TRUE(settings.LoadText(kDocument, "test"));
  // The document's own value is empty, so the override gives the masking a real text to hide.
  ScopedEnv overridden("QP_EMPTY_TOKEN", "TOKEN-from-env");
  std::string described = settings.Describe();
  for (const char* secret : {"AK-sup3r-s3cret", "SDK-hidden-1", "TOKEN-from-env"})
    EXPECT_EQ(described.find(secret), std::string::npos) << secret << " leaked into: " << described;
  // A masked key keeps its name in the output; only the value becomes ***.
  EXPECT_NE(described.find("analytics_api_key=***"), std::string::npos) << described;
  EXPECT_NE(described.find("empty_token=***"), std::string::npos) << described;
  EXPECT_NE(described.find("probe_timeout_seconds=3"), std::string::npos) << described;
  // The secret itself is still there for the service that needs it.
  EXPECT_EQ(settings.GetString("analytics_api_key", ""), "AK-sup3r-s3cret");
}

TEST(SettingsTest, BadFilesLogOneLineAndLeaveEmptySettings) {
  struct {
    const char* name;
    const char* text;
  } cases[] = {{"not json", "{\"a\": "}, {"array", "[1, 2]"}, {"string", "\"x\""}, {"empty", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture also spans the healthy first load, so that load must give no warning for the
    // count to be one.
    svctest::LogCapture log;
    eng::Settings settings;
    // Gives the failing load something to drop: after it, old values must not linger.
    settings.LoadText(R"({"kept": 1})", "first");
    EXPECT_FALSE(settings.LoadText(c.text, "broken.json"));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning, "settings"), 1u);
    EXPECT_FALSE(settings.Has("kept"));
    EXPECT_EQ(settings.GetInt("kept", 5), 5);
  }
  svctest::LogCapture log;
  eng::Settings missing;
  EXPECT_FALSE(missing.Load("/nonexistent/settings.json"));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning, "settings"), 1u);
}

TEST(SettingsTest, ShippedSettingsFileLoads) {
  eng::Settings settings;
  // The macro has to be a string literal, because it is joined to the file name at compile time.
  ASSERT_TRUE(settings.Load(QP_CONTENT_DIR "/settings.json"));
  EXPECT_TRUE(settings.Has("remote_config_url"));
  EXPECT_TRUE(settings.Has("probe_url"));
  for (const char* key : {"analytics_api_key", "attribution_sdk_key", "social_client_token", "ad_mediation_sdk_key"})
    EXPECT_TRUE(eng::Settings::IsSecret(key)) << key;
}

}  // namespace

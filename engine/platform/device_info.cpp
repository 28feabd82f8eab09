/*
 * Fills in the device facts from three sources: the locale text, the window's reports and
 * command-line options. Option texts are parsed into locals first, so a refused value leaves the
 * stored state as it was. A screen, density or safe-area option also sets a fixed flag, after
 * which the matching Report call changes nothing. The language has no such flag: loading the
 * environment after --lang replaces it.
 */
#include "engine/platform/device_info.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// The language the browser's user reads, as BCP 47 ("pt-BR", "zh-Hant-TW").
// The JavaScript inside is not C++: clang-format would split its !== in two.
// clang-format off
EM_JS(char*, qp_browser_language, (), {
  var tag = (typeof navigator !== "undefined" && navigator.language) || "";
  var size = lengthBytesUTF8(tag) + 1;
  var text = _malloc(size);
  stringToUTF8(tag, text, size);
  return text;
});
// clang-format on
#endif

namespace eng {
namespace {

bool ParseInt(std::string_view s, int& out) {
  // from_chars skips no spaces and stops at the first non-digit, so the end check is what refuses
  // "12px"; out may already hold 12 by then.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseScreen(std::string_view s, int& w, int& h) {
  size_t x = s.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  return ParseInt(s.substr(0, x), w) && ParseInt(s.substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

DeviceInfo& DeviceInfo::Instance() {
  static DeviceInfo info;
  return info;
}

void DeviceInfo::LoadFromEnvironment() {
#ifdef __EMSCRIPTEN__
  char* tag = qp_browser_language();
  SetLocale(tag);
  // The script allocated the tag with _malloc, so it is freed here, once SetLocale has parsed it.
  std::free(tag);
#else
  SetLocale(MessagesLocaleFromEnvironment([](const char* name) { return std::getenv(name); }));
#endif
}

void DeviceInfo::SetLanguage(SystemLanguage language) { m_language = language; }

void DeviceInfo::SetLocale(std::string_view locale) {
  m_locale = ParseLocale(locale);
  m_language = LanguageFromLocale(m_locale);
}

void DeviceInfo::SetScreenSize(int width, int height) {
  ENG_ASSERT(width > 0 && height > 0, "give the screen a positive size in pixels");
  m_width = width;
  m_height = height;
}

void DeviceInfo::SetDpi(float dpi) {
  ENG_ASSERT(dpi > 0, "give the screen a positive density");
  m_dpi = dpi;
}

void DeviceInfo::ReportWindowSize(int width, int height) {
  // A zero size is dropped here, before it can reach SetScreenSize's assert.
  if (!m_screenFixed && width > 0 && height > 0) SetScreenSize(width, height);
}

void DeviceInfo::ReportDpi(float dpi) {
  if (!m_dpiFixed && dpi > 0) SetDpi(dpi);
}

void DeviceInfo::ReportSafeArea(EdgeInsets insets) {
  if (!m_safeAreaFixed) m_safeArea = insets;
}

bool DeviceInfo::ParseSafeArea(std::string_view text, EdgeInsets& out) {
  float v[4];
  for (int i = 0; i < 4; ++i) {
    // The last number takes all the text that is left, so in "1,2,3,4,5" the fourth part is "4,5"
    // and fails the end check below.
    const size_t comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return false;
    const std::string_view part = text.substr(0, comma);
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
    // The range test is negated so that "nan", which from_chars accepts and which fails every
    // comparison, is refused too.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !(v[i] >= 0 && v[i] <= 10000))
      return false;
    text = i < 3 ? text.substr(comma + 1) : std::string_view();
  }
  // Written only once all four have parsed; a false return leaves out untouched.
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

DeviceInfo::OptionResult DeviceInfo::ApplyOption(std::string_view option, std::string_view value, std::string* error) {
  auto invalid = [&](std::string why) {
    if (error) *error = std::string(option) + ": " + why;
    return OptionResult::Invalid;
  };
  if (option == "--screen") {
    int w = 0, h = 0;
    if (!ParseScreen(value, w, h))
      return invalid("expected WIDTHxHEIGHT in pixels, got \"" + std::string(value) + "\"");
    SetScreenSize(w, h);
    // Set after the size, so later window reports no longer replace it.
    m_screenFixed = true;
    return OptionResult::Applied;
  }
  if (option == "--dpi") {
    int dpi = 0;
    if (!ParseInt(value, dpi) || dpi <= 0 || dpi > 10000)
      return invalid("expected a positive whole number, got \"" + std::string(value) + "\"");
    SetDpi(float(dpi));
    m_dpiFixed = true;
    return OptionResult::Applied;
  }
  if (option == "--safe-area") {
    EdgeInsets insets;
    if (!ParseSafeArea(value, insets))
      return invalid("expected TOP,RIGHT,BOTTOM,LEFT in pixels, got \"" + std::string(value) + "\"");
    m_safeArea = insets;
    m_safeAreaFixed = true;
    return OptionResult::Applied;
  }
  if (option == "--device-model") {
    if (value.empty()) return invalid("expected a model text");
    m_model = std::string(value);
    return OptionResult::Applied;
  }
  if (option == "--lang") {
    auto language = LanguageFromName(value);
    if (!language) return invalid("unknown language \"" + std::string(value) + "\"");
    // Changes the language alone; Locale() keeps what was parsed before.
    SetLanguage(*language);
    return OptionResult::Applied;
  }
  return OptionResult::NotMine;
}

// Clears the fixed flags too, so window reports count again.
void DeviceInfo::Reset() { *this = DeviceInfo(); }

}  // namespace eng

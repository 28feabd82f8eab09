// What the game may ask about the device: its system language, screen size in pixels, screen
// density and model text. One instance for the app; it starts from the environment's locale
// and the headless defaults (1080x1920, 420 dpi, "desktop"); the window reports its drawable
// size, and the command line (--screen, --dpi, --device-model, --lang) overrides everything.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/platform/system_language.h"

namespace eng {

class DeviceInfo {
 public:
  static DeviceInfo& Instance();

  // Reads the language from LC_ALL / LC_MESSAGES / LANG / LANGUAGE (see system_language.h);
  // in the browser, from navigator.language.
  void LoadFromEnvironment();

  SystemLanguage Language() const { return m_language; }
  const LocaleInfo& Locale() const { return m_locale; }
  void SetLanguage(SystemLanguage language);
  void SetLocale(std::string_view locale);

  int ScreenWidth() const { return m_width; }
  int ScreenHeight() const { return m_height; }
  float Dpi() const { return m_dpi; }
  const std::string& DeviceModel() const { return m_model; }
  void SetScreenSize(int width, int height);
  void SetDpi(float dpi);
  void SetDeviceModel(std::string model) { m_model = std::move(model); }

  // The screen's safe-area insets in its pixels (a notch, rounded corners, the home indicator),
  // which the screens keep their texts and buttons out of; none by default.
  const EdgeInsets& SafeArea() const { return m_safeArea; }
  void SetSafeArea(EdgeInsets insets) { m_safeArea = insets; }
  // "T,R,B,L" in pixels, each a number from 0 to 10000; false on anything else.
  static bool ParseSafeArea(std::string_view text, EdgeInsets& out);

  // The window's drawable size; ignored once the command line has fixed the screen.
  void ReportWindowSize(int width, int height);
  void ReportDpi(float dpi);
  // The browser's insets (CSS env(safe-area-inset-*) in drawable pixels); ignored once the
  // command line has fixed them.
  void ReportSafeArea(EdgeInsets insets);

  enum class OptionResult { NotMine, Applied, Invalid };
  // One command-line option and its value ("--screen", "720x1280", "--safe-area", "96,0,68,0");
  // on Invalid, error says why.
  OptionResult ApplyOption(std::string_view option, std::string_view value, std::string* error = nullptr);

  // Back to the start-up defaults (tests).
  void Reset();

 private:
  SystemLanguage m_language = SystemLanguage::Unknown;
  LocaleInfo m_locale;
  int m_width = 1080;
  int m_height = 1920;
  float m_dpi = 420;
  std::string m_model = "desktop";
  bool m_screenFixed = false;
  bool m_dpiFixed = false;
  EdgeInsets m_safeArea;
  bool m_safeAreaFixed = false;
};

}  // namespace eng

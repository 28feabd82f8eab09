// The two consent assets' readers: any text must read as usable settings and popup texts, and
// the language lookup, the company placeholder and the button line break must hold on them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "consent/gdpr_window_controller.h"
#include "consent/user_consent_localization.h"
#include "consent/user_consent_settings.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (eng::SetLogSink([](eng::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  qp::UserConsentSettings settings;
  if (qp::ReadUserConsentSettings(text, settings, error) && settings.IsUnderAgeOfConsent()) __builtin_trap();

  qp::UserConsentLocalization loc;
  if (!qp::ReadUserConsentLocalization(text, loc, error)) return 0;
  for (const auto& lang : loc.localizations) {
    if (lang.languageIso.empty()) __builtin_trap();
    const int index = loc.FindLanguage(lang.languageIso);
    if (index < 0 || loc.localizations[size_t(index)].LanguagePart() != lang.LanguagePart()) __builtin_trap();
    if (lang.DescriptionFor("V").find(qp::UserConsentLanguage::PlaceholderCompany) != std::string::npos)
      __builtin_trap();
    const std::string button = qp::GDPRWindowController::ButtonText(lang.GDPRTermsButton);
    if (button.size() > lang.GDPRTermsButton.size()) __builtin_trap();
    loc.SetLanguage(lang.languageIso);
  }
  loc.SetLanguage(text.substr(0, 16));
  (void)loc.Current();
  return 0;
}

// The consent flow: the one-time terms popup, the platform consent form (CMP) and the
// connectivity check in front of it, then the call back into start-up that starts the ad,
// analytics and social services. From the settings it shows the popup again and the
// privacy-options form. One instance for the process, created on first use of Instance() from
// the Setup the app gives beforehand; its waits are tasks on a small host object of the current
// scene, polled once a frame. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "consent/consent_form_service.h"
#include "consent/network_status_provider.h"
#include "consent/user_consent_localization.h"
#include "consent/user_consent_settings.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "engine/services/clock.h"

namespace qp {

class GDPRWindowController;

class UserConsentManager {
 public:
  struct Setup {
    std::string assetDir;  // folder of the two assets (content/consent)
    ConsentFormService* form = nullptr;
    eng::Http* http = nullptr;
    std::string probeUrl;
    double probeTimeoutSeconds = NetworkStatusProvider::kTimeoutSeconds;
    eng::Object* popupTemplate = nullptr;  // carries a GDPRWindowController
    eng::Object* popupParent = nullptr;    // where popups are shown
    // The device locale as "language-country" (empty when unknown).
    std::function<std::string()> deviceLocale;
    // The local date and time (the clock service through Stats when empty).
    std::function<eng::DateTime()> now;
    // The build type the settings see (NDEBUG decides when empty).
    std::optional<bool> debugBuild;
  };

  struct Version {
    int major, minor, build;
  };
  static constexpr Version ManagerVersion{4, 0, 17};
  static constexpr bool release = false;
  static constexpr const char* ConsentKey = "cons";
  static constexpr const char* CmpKey = "cmpwas";
  static constexpr const char* GDPRSettingsFileName = "UserConsentSettings";
  static constexpr const char* GDPRLocalizationFileName = "UserConsentLocalization";
  // The platform consent form applies from this local date on (unless the date is ignored).
  static eng::DateTime CmpStartDate() { return eng::DateTime(2024, 1, 16); }

  // Before the first Instance(); the services it names must outlive the manager.
  static void Configure(Setup setup);
  static UserConsentManager& Instance();
  static bool Exists() { return s_instance != nullptr; }
  // Ends the instance and its running flows (tests; a later Instance() starts afresh).
  static void Reset();

  // The start-up flow; onConfirmed runs once consent is settled.
  void HandleGdpr(std::function<void()> onConfirmed);
  bool HasUserConsent() const { return _hasUserConsent; }
  void ShowGdprFromSettings();
  void ShowCMPFromSettings(std::function<void(bool wasShownSuccessfully)> callback);
  bool NeedShowCMPButton() const;
  void ShowGdprWithoutConsentWithLanguage(const std::string& languageIso);
  void SetConsent();
  void RemoveGDPRConsent();

  bool IsCMPEnabled() const;
  // The status says the consent form may still be needed (required or unknown).
  bool IsCmpRequired() const;
  bool HasInternet() const { return m_lastInternet; }

  // False when the settings asset could not be found: a configuration error of the build.
  bool SettingsLoaded() const { return m_settingsLoaded; }
  static std::string MissingSettingsMessage();
  NetworkStatusProvider& Network() { return _networkStatusProvider; }
  const UserConsentSettings& Settings() const { return _userConsentSettings; }
  const UserConsentLocalization& Localization() const { return _userConsentLocalization; }
  bool CmpHadError() const { return _cmpHadError; }
  bool NoAnsweredBefore() const { return _noAnsweredBefore; }

  // The popup: filled in the current language; accepting stores consent unless ignoreConsent
  // (the settings mode) and closes it, then runs onConfirmed. Null without a popup template.
  GDPRWindowController* ShowGdprScreen(std::function<void()> onConfirmed, bool ignoreConsent);

  ~UserConsentManager();

 private:
  explicit UserConsentManager(Setup setup);
  eng::Task HandleGdprTask(std::function<void()> onConfirmed);
  eng::Task CmpStep();
  eng::Task ShowCmpTask(std::function<void(bool)> callback);
  eng::Task CheckInternet();
  void StartTask(eng::Task task);
  void LogCmpError(const ConsentFormError& error) const;
  eng::DateTime Now() const;

  NetworkStatusProvider _networkStatusProvider;
  bool _hasUserConsent = false;
  bool _noAnsweredBefore = true;
  bool _cmpWas = false;
  bool _cmpHadError = false;
  UserConsentSettings _userConsentSettings;
  UserConsentLocalization _userConsentLocalization;

  Setup m_setup;
  bool m_settingsLoaded = false;
  bool m_lastInternet = false;
  eng::Ref<eng::Component> m_host;

  static inline std::unique_ptr<UserConsentManager> s_instance;
  static inline std::optional<Setup> s_setup;
};

}  // namespace qp

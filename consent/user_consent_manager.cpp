/*
 * Runs the consent flow as coroutine tasks: the terms popup when no answer was stored at start-up,
 * then the consent service's form when it is enabled, required and the network answers. HandleGdpr
 * starts the whole flow, while the settings methods show one part on its own. Answers are kept in
 * Stats under ConsentKey and CmpKey, which the constructor looks up once. Configure has to come
 * before the first Instance, which builds the manager from that set-up. Callbacks fill small
 * shared records that the waiting tasks poll.
 */
#include "consent/user_consent_manager.h"

#include "base/stats.h"
#include "consent/gdpr_window_controller.h"
#include "engine/core/file_text.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"

namespace qp {
namespace {

constexpr const char* kTag = "consent";
constexpr const char* kPrefix = "[Vell User Consent Manager] ";

void Info(const std::string& text) { eng::LogInfo(kTag, kPrefix + text); }

void TraceStep(const char* step) { eng::Trace::Emit("consent", {{"step", step}}); }

// The object the manager's waits run on: a plain manager has no frame of its own.
class ConsentTaskHost : public eng::Component {
  ENG_COMPONENT(ConsentTaskHost)
};

// The completion of one request to the consent-form service.
struct FormWait {
  bool done = false;
  std::optional<ConsentFormError> error;
};

// The callback holds its own reference to the record, so an answer that arrives after the waiting
// task was stopped still has somewhere to go.
ConsentFormService::Done Complete(const std::shared_ptr<FormWait>& wait) {
  return [wait](const std::optional<ConsentFormError>& error) {
    // Written before done, so a waiter that sees done can rely on error.
    wait->error = error;
    wait->done = true;
  };
}

// GCC 12 can destroy a temporary of a co_await expression twice: the waits below capture
// only plain pointers into state the coroutine frame owns, and tasks are awaited as named locals.

}  // namespace

// Affects the next manager that Instance builds; an existing one keeps its own copy until Reset.
void UserConsentManager::Configure(Setup setup) { s_setup = std::move(setup); }

UserConsentManager& UserConsentManager::Instance() {
  if (!s_instance) s_instance.reset(new UserConsentManager(s_setup.value_or(Setup{})));
  return *s_instance;
}

void UserConsentManager::Reset() { s_instance.reset(); }

std::string UserConsentManager::MissingSettingsMessage() {
  return std::string(kPrefix) + "Can't find User Consent Settings under Resources folder!";
}

UserConsentManager::UserConsentManager(Setup setup) : m_setup(std::move(setup)) {
  _networkStatusProvider.SetHttp(m_setup.http);
  _networkStatusProvider.SetProbeUrl(m_setup.probeUrl);
  _networkStatusProvider.SetTimeout(m_setup.probeTimeoutSeconds);
  Info("CMP flow is enabled in settings.");

  std::string error;
  // "a/b" becomes "a/b/", but an empty directory gets no slash, which would turn the file name
  // into a path from the root.
  const std::string dir = m_setup.assetDir.empty() ? std::string() : m_setup.assetDir + "/";
  m_settingsLoaded = LoadUserConsentSettings(dir + GDPRSettingsFileName + ".json", _userConsentSettings, error);
  if (!m_settingsLoaded) eng::LogError(kTag, MissingSettingsMessage());
  // The set-up's values override those in the settings file, so they have to follow the load.
  if (m_setup.popupTemplate) _userConsentSettings.popupTemplate = m_setup.popupTemplate;
  if (m_setup.debugBuild) _userConsentSettings.debugBuild = *m_setup.debugBuild;

  const std::optional<std::string> text = eng::ReadFileText(dir + GDPRLocalizationFileName + ".json");
  if (!text || !ReadUserConsentLocalization(*text, _userConsentLocalization, error))
    eng::LogWarning(kTag, std::string(kPrefix) + "the popup texts could not be read (" + error + "); texts are empty");
  // Without a locale function the empty text selects the English fallback. This also runs when the
  // texts could not be read; Current then gives a blank entry.
  _userConsentLocalization.SetLanguage(m_setup.deviceLocale ? m_setup.deviceLocale() : std::string());

  Stats& stats = Stats::Instance();
  // Tests whether the parameter exists, not its value, so the -1 stored by RemoveGDPRConsent also
  // counts as an answer.
  _noAnsweredBefore = !stats.HasParam(ConsentKey);
  _cmpWas = stats.HasParam(CmpKey);

  const char* answered = _noAnsweredBefore ? "False" : "True";
  const auto& v = ManagerVersion;
  if (release)
    Info(std::to_string(v.major) + "." + std::to_string(v.minor) +
         " version initialized!\nGDPR answer was received: " + answered + ".");
  else
    Info(std::to_string(v.major) + "." + std::to_string(v.minor) + "rc" + std::to_string(v.build) +
         " version initialized!\nGDPR answer was received: " + answered + ".");
}

UserConsentManager::~UserConsentManager() {
  // Flows still waiting point at this manager: they end with it.
  if (eng::Component* host = m_host.Get()) {
    host->StopAllTasks();
    if (eng::Scene* scene = host->GetScene()) scene->Destroy(host->GetObject());
  }
}

void UserConsentManager::StartTask(eng::Task task) {
  // The host is created with the first task, and again if the reference has become empty since.
  if (!m_host) {
    eng::Scene* scene = eng::Scene::Current();
    ENG_ASSERT(scene != nullptr, "create the scene before starting the consent flow");
    m_host = scene->CreateObject("UserConsentManager")->AddComponent<ConsentTaskHost>();
  }
  m_host->StartTask(std::move(task));
}

eng::DateTime UserConsentManager::Now() const {
  if (m_setup.now) return m_setup.now();
  return Stats::Instance().TimeNow();
}

void UserConsentManager::SetConsent() {
  Stats::Instance().SetParam(ConsentKey, 1);
  _hasUserConsent = true;
}

void UserConsentManager::RemoveGDPRConsent() {
  // HandleGdprTask takes only values above 0 as consent, so -1 reads as a refusal.
  Stats::Instance().SetParam(ConsentKey, -1);
  _hasUserConsent = false;
}

bool UserConsentManager::IsCMPEnabled() const {
  const bool ignoreDate = _userConsentSettings.IgnoreCmpDate();
  if (ignoreDate) Info("Settings: CMP date is ignored!");
  // The enabled switch comes first: ignoring the date lifts the start date but does not turn the
  // flow on.
  if (!_userConsentSettings.CmpEnabled()) return false;
  if (ignoreDate) return true;
  // The start moment itself already counts as reached.
  return Now().Ticks() >= CmpStartDate().Ticks();
}

bool UserConsentManager::IsCmpRequired() const {
  const ConsentStatus status = m_setup.form ? m_setup.form->GetConsentStatus() : ConsentStatus::Unknown;
  Info(std::string("CMP consent status = ") + ConsentStatusName(status));
  // Unknown counts as required because the status may be settled only by the information update,
  // which CmpStep requests after this test.
  return status == ConsentStatus::Required || status == ConsentStatus::Unknown;
}

bool UserConsentManager::NeedShowCMPButton() const {
  // A CmpKey found at start-up is enough by itself, whatever the settings, the service or an
  // earlier error say.
  if (_cmpWas) return true;
  if (!m_setup.form || !IsCMPEnabled() || _cmpHadError) return false;
  const ConsentStatus status = m_setup.form->GetConsentStatus();
  // Unknown means no here, unlike in IsCmpRequired, so the button stays hidden until a status is
  // known.
  return status == ConsentStatus::Required || status == ConsentStatus::Obtained;
}

void UserConsentManager::LogCmpError(const ConsentFormError& error) const {
  eng::LogWarning(kTag, std::string(kPrefix) + "CMP flow error! Code " + std::to_string(error.code) +
                            ". Message: " + error.message);
}

void UserConsentManager::HandleGdpr(std::function<void()> onConfirmed) {
  StartTask(HandleGdprTask(std::move(onConfirmed)));
}

// The callback is taken by value: the coroutine outlives the call that starts it, and a reference
// could dangle.
eng::Task UserConsentManager::HandleGdprTask(std::function<void()> onConfirmed) {
  _hasUserConsent = Stats::Instance().GetParamInt(ConsentKey, 0) > 0;
  if (_noAnsweredBefore) {
    // Shared with the popup's action, which can outlast this coroutine if its tasks are stopped.
    auto accepted = std::make_shared<bool>(false);
    // With ignoreConsent false, accepting stores the consent first and sets the flag afterwards,
    // so the wait ends with the answer already saved.
    if (ShowGdprScreen([accepted] { *accepted = true; }, false))
      co_await eng::WaitUntil([a = accepted.get()] { return *a; });
    else
      co_await eng::WaitUntil([] { return false; });  // no popup to accept: consent never settles
  }
  eng::Task cmp = CmpStep();
  co_await cmp;
  TraceStep("settled");
  // Also runs when CmpStep was skipped, found no network or met an error; none of these holds the
  // caller back.
  if (onConfirmed) onConfirmed();
}

eng::Task UserConsentManager::CheckInternet() {
  // The optional separates "no answer yet" from "not connected", which a plain bool could not.
  auto answer = std::make_shared<std::optional<bool>>();
  _networkStatusProvider.CheckConnection(
      [answer](InternetConnectionStatus status) { *answer = status == InternetConnectionStatus::Connected; });
  co_await eng::WaitUntil([a = answer.get()] { return a->has_value(); });
  // The result leaves through this member, so callers read it right after their await, before
  // another check can replace it.
  m_lastInternet = **answer;
}

eng::Task UserConsentManager::CmpStep() {
  // A status of NotRequired or Obtained ends the step here without a network check.
  if (!m_setup.form || !IsCMPEnabled() || !IsCmpRequired()) co_return;
  eng::Task check = CheckInternet();
  co_await check;
  // Being offline is not recorded as an error: _cmpHadError keeps its earlier value.
  if (!m_lastInternet) co_return;

  _cmpHadError = false;
  auto update = std::make_shared<FormWait>();
  m_setup.form->RequestConsentInfoUpdate(_userConsentSettings.IsUnderAgeOfConsent(), Complete(update));
  co_await eng::WaitUntil([w = update.get()] { return w->done; });
  // A failed update ends the step before any form is shown and leaves CmpKey untouched.
  if (update->error) {
    LogCmpError(*update->error);
    _cmpHadError = true;
    co_return;
  }
  auto form = std::make_shared<FormWait>();
  m_setup.form->LoadAndShowConsentFormIfRequired(Complete(form));
  co_await eng::WaitUntil([w = form.get()] { return w->done; });
  if (form->error) {
    _cmpHadError = true;
    LogCmpError(*form->error);
  }
  // Also reached after a form error: a status of Required then still stores CmpKey, which the next
  // manager reads into _cmpWas.
  const ConsentStatus status = m_setup.form->GetConsentStatus();
  if (status == ConsentStatus::Required || status == ConsentStatus::Obtained) Stats::Instance().SetParam(CmpKey, 1);
}

void UserConsentManager::ShowCMPFromSettings(std::function<void(bool)> callback) {
  StartTask(ShowCmpTask(std::move(callback)));
}

eng::Task UserConsentManager::ShowCmpTask(std::function<void(bool)> callback) {
  if (!m_setup.form || !IsCMPEnabled()) co_return;
  eng::Task check = CheckInternet();
  co_await check;
  if (!m_lastInternet) {
    if (callback) callback(false);
    co_return;
  }
  if (m_setup.form->GetConsentStatus() == ConsentStatus::NotRequired) {
    Info("Settings: CMP does not required!");
    co_return;
  }
  auto wait = std::make_shared<FormWait>();
  m_setup.form->ShowPrivacyOptionsForm(Complete(wait));
  co_await eng::WaitUntil([w = wait.get()] { return w->done; });
  if (wait->error) {
    LogCmpError(*wait->error);
    _cmpHadError = true;
    if (callback) callback(false);
  } else if (callback) {
    // True means the form closed without an error, not that the player agreed.
    callback(true);
  }
}

// Passing true keeps a popup opened from the settings from changing the stored consent.
void UserConsentManager::ShowGdprFromSettings() { ShowGdprScreen(nullptr, true); }

void UserConsentManager::ShowGdprWithoutConsentWithLanguage(const std::string& languageIso) {
  // The language stays selected for later popups as well.
  _userConsentLocalization.SetLanguage(languageIso);
  ShowGdprScreen(nullptr, true);
}

GDPRWindowController* UserConsentManager::ShowGdprScreen(std::function<void()> onConfirmed, bool ignoreConsent) {
  eng::Object* tmpl = _userConsentSettings.popupTemplate.Get();
  eng::Scene* scene = eng::Scene::Current();
  if (!tmpl || !scene) {
    eng::LogWarning(kTag, std::string(kPrefix) + "no popup template: the terms popup cannot be shown");
    return nullptr;
  }
  eng::Object* popup = scene->Instantiate(tmpl, m_setup.popupParent);
  popup->SetActive(true);
  auto* controller = popup->GetComponent<GDPRWindowController>();
  ENG_ASSERT(controller != nullptr, "give the popup template a GDPRWindowController");
  controller->Initialize(_userConsentLocalization.Current(), _userConsentSettings,
                         _userConsentLocalization.currentLanguage);
  // A reference instead of the plain pointer, because the popup may already be gone when the
  // action runs.
  eng::Ref<eng::Object> self(popup);
  // Added before the caller's action, so consent is stored and the popup's removal requested by
  // the time onConfirmed runs.
  controller->AddOnAccept([this, ignoreConsent, self] {
    if (!ignoreConsent) SetConsent();
    TraceStep("accepted");
    if (eng::Object* o = self.Get()) o->GetScene()->Destroy(o);
  });
  if (onConfirmed) controller->AddOnAccept(std::move(onConfirmed));
  TraceStep("popup_shown");
  // The pointer also tells HandleGdprTask that a popup is up; null would make it wait without end.
  return controller;
}

}  // namespace qp

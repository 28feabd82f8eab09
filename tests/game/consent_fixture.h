// A running scene for the consent flow: a real store in a scratch folder (a "relaunch" starts
// Stats and the manager afresh on the same file), the in-game consent form with a stand-in
// screen the test answers, a small popup template, the manager's log lines and the consent
// trace events. Frames are run by hand.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/stats.h"
#include "consent/gdpr_window_controller.h"
#include "consent/in_game_consent_form.h"
#include "consent/user_consent_manager.h"
#include "engine/core/log.h"
#include "engine/core/main_loop.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_selectable.h"
#include "engine/ui/ui_text.h"
#include "scratch_store.h"

namespace qp::testing {

// Asset files and debugBuild have to be set before Launch, which hands them to the new manager.
// Each Launch destroys the scene, loop and form of the one before, so pointers into them must be
// fetched again.
class ConsentFixture : public ::testing::Test {
 protected:
  using Answer = InGameConsentForm::Answer;

  void SetUp() override {
    m_dir = scratch.dir;
    // This date lies after 16 January 2024, the day from which the date rule lets the platform
    // form run, so tests that don't care about the rule pass it.
    clock.SetStart(eng::DateTime(2025, 3, 1, 12, 0, 0));
    eng::SetLogSink([this](eng::LogLevel, std::string_view, std::string_view msg) { logs.emplace_back(msg); });
    eng::Trace::SetWriter([this](const std::string& line) {
      auto j = nlohmann::json::parse(line);
      // Other trace events are dropped, so tests can compare the whole list of steps, order
      // included.
      if (j["ev"] == "consent") steps.push_back(j["step"].get<std::string>());
    });
    WriteSettings(R"({"isCmpEnabled": true, "ignoreCMPDate": false, "termsLink": "https://t.example.invalid/terms",
                      "privacyLink": "https://t.example.invalid/privacy", "companyName": "Vell Works"})");
    WriteLocalization(R"({"localizations": [
      {"languageIso": "en-US", "GDPRHeader": "Welcome!", "GDPRDescription": "A game by <companyname>.",
       "GDPRAcceptButton": "Accept", "GDPRTermsButton": "Terms of Use", "GDPRPrivacyButton": "Privacy Policy"}]})");
  }

  void TearDown() override {
    // The process ends while both hooks are still in place. They capture this fixture, so they
    // must be gone before it is destroyed.
    EndProcess();
    eng::Trace::SetWriter(nullptr);
    eng::SetLogSink({});
  }

  // Everything a process keeps goes; the store file stays.
  void EndProcess() {
    // The order follows who uses whom. The manager holds a bare pointer to the form, the form's
    // storage goes through Stats, and the loop refers to the scene, so each user goes before what
    // it uses. Draining the queue last keeps leftover tasks from running in the next launch.
    UserConsentManager::Reset();
    form.reset();
    loop.reset();
    scene.reset();
    Stats::Shutdown();
    eng::MainQueue::RunPending();
  }

  // Opening the stream replaces the whole file, so settings left out of the new JSON are absent,
  // not kept from before.
  void WriteSettings(const std::string& json) { std::ofstream(m_dir + "/UserConsentSettings.json") << json; }
  void WriteLocalization(const std::string& json) { std::ofstream(m_dir + "/UserConsentLocalization.json") << json; }

  // A new process on the same store: fresh scene, Stats, consent form and manager.
  // Starts over with an empty store (a fresh install).
  void FreshStore() {
    EndProcess();
    scratch.Reopen();
  }

  // The answer is what the form service will report once asked. Network is forced to true or
  // false, and nullopt forces neither.
  UserConsentManager& Launch(Answer answer, std::optional<bool> network = true) {
    EndProcess();
    eng::Time::Reset();
    steps.clear();
    // Cleared only after the old process has ended, so its closing lines don't count, while
    // everything logged during the new start does.
    logs.clear();
    formRequests = 0;
    pendingAnswer = nullptr;

    scene = std::make_unique<eng::Scene>();
    loop = std::make_unique<eng::MainLoop>(*scene);
    Stats::Init(store, clock, remote);
    // The form's status is stored through Stats, so Stats has to be up first. A status saved in
    // one launch is therefore found by the next.
    form = std::make_unique<InGameConsentForm>(
        answer, InGameConsentForm::Storage{[](int def) { return Stats::Instance().GetParamInt("cmp_status", def); },
                                           [](int v) { Stats::Instance().SetParam("cmp_status", v); }});
    // Nothing is drawn: the callback is parked, and the form counts as open until AnswerForm calls
    // it.
    form->SetPresenter([this](InGameConsentForm::FormKind kind, std::function<void(bool)> answered) {
      ++formRequests;
      lastKind = kind;
      pendingAnswer = std::move(answered);
    });
    UserConsentManager::Setup setup;
    setup.assetDir = m_dir;
    setup.form = form.get();
    // The template belongs to the scene, which is new in each launch, so it has to be built again.
    setup.popupTemplate = BuildPopupTemplate();
    // The lambdas read the fixture's values when called, so a later change of locale or clock is
    // seen by the next call.
    setup.deviceLocale = [this] { return locale; };
    setup.now = [this] { return clock.Now(); };
    setup.debugBuild = debugBuild;
    UserConsentManager::Configure(setup);
    UserConsentManager& m = UserConsentManager::Instance();
    m.Network().SetForcedAnswer(network);
    return m;
  }

  eng::Object* BuildPopupTemplate() {
    eng::Object* root = scene->CreateTemplate("GDPRPopup");
    auto* c = root->AddComponent<GDPRWindowController>();
    auto text = [&](const char* name) { return scene->CreateObject(name, root)->AddComponent<eng::UIText>(); };
    c->m_txtHeader = text("Header");
    c->m_txtDescription = text("Description");
    c->m_txtTerms = text("Terms");
    c->m_txtPrivacy = text("Privacy");
    c->m_txtAccept = text("Accept");
    c->m_txtLanguageCode = text("Code");
    // Buttons name their handler as text. AcceptPopup calls the controller's method itself, so it
    // doesn't test this link.
    auto button = [&](const char* name, const char* handler) {
      return scene->CreateObject(name, root)->AddComponent<eng::UIButton>(nullptr, handler);
    };
    c->m_btnAccept = button("AcceptButton", "GDPRWindowController.onClickAccept");
    c->m_btnTerms = button("TermsButton", "GDPRWindowController.onClickTerms");
    c->m_btnPrivacy = button("PrivacyButton", "GDPRWindowController.onClickPrivacy");
    c->m_imgCompanyLogo = scene->CreateObject("Logo", root)->AddComponent<eng::UIImage>();
    c->m_imgSecondLogo = scene->CreateObject("Logo2", root)->AddComponent<eng::UIImage>();
    return root;
  }

  void Frames(int n) {
    // Fixed steps of 1/60 s make waits exact: 120 frames are 2 s.
    for (int i = 0; i < n; ++i) loop->Frame(1.0f / 60);
  }

  // The live popup (not the template), or null.
  GDPRWindowController* Popup() const {
    for (eng::Object* root : scene->Roots()) {
      // A closed popup may still be listed until its destruction is carried out, so a requested
      // destroy already counts as gone.
      if (root->IsTemplate() || root->IsDestroyRequested() || !root->ActiveInHierarchy()) continue;
      if (auto* c = root->GetComponent<GDPRWindowController>()) return c;
    }
    return nullptr;
  }
  void AcceptPopup() {
    GDPRWindowController* popup = Popup();
    ASSERT_NE(popup, nullptr);
    popup->onClickAccept();
  }
  void AnswerForm(bool agreed) {
    ASSERT_TRUE(pendingAnswer) << "no consent form is waiting";
    // The callback is taken out and the slot cleared before the call. If the answer opened another
    // form at once, clearing afterwards would wipe the new callback.
    auto answer = std::move(pendingAnswer);
    pendingAnswer = nullptr;
    answer(agreed);
  }
  // The whole line must match; part of a message is not found.
  bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
  bool HasStep(const std::string& step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }

  // Declared ahead of the references below, which bind to its members.
  ScratchStore scratch;
  std::string m_dir;
  eng::KeyValueStore& store = scratch.store;
  eng::ClockService& clock = scratch.clock;
  eng::RemoteConfig& remote = scratch.remote;
  std::unique_ptr<eng::Scene> scene;
  std::unique_ptr<eng::MainLoop> loop;
  std::unique_ptr<InGameConsentForm> form;
  std::string locale = "en-us";
  bool debugBuild = false;
  std::vector<std::string> logs;
  std::vector<std::string> steps;
  int formRequests = 0;
  InGameConsentForm::FormKind lastKind = InGameConsentForm::FormKind::Consent;
  std::function<void(bool)> pendingAnswer;
};

}  // namespace qp::testing

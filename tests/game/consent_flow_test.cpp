// The consent flow over real frames: the first launch's popup gates everything, later launches
// go straight to the platform form step, the connectivity check and form errors end that step
// without holding up start-up, and the privacy-options button and form follow their rules.
#include <gtest/gtest.h>

#include "consent_fixture.h"

namespace qp::testing {
namespace {

// Later-launch tests launch twice: the first run only records consent, so that the popup doesn't
// stand in the way of the run under test.
class ConsentFlowTest : public ConsentFixture {
 protected:
  // Runs HandleGdpr and counts the confirmations.
  void StartFlow(UserConsentManager& m) {
    // Counting starts again with each flow, so 1 means exactly one confirmation in this launch,
    // even when a test runs several.
    confirmed = 0;
    m.HandleGdpr([this] { ++confirmed; });
  }
  int confirmed = 0;
};

TEST_F(ConsentFlowTest, FirstLaunchWaitsForThePopupThenStoresConsentAndSettlesOnce) {
  UserConsentManager& m = Launch(Answer::NotRequired);
  EXPECT_TRUE(m.NoAnsweredBefore());
  StartFlow(m);
  // Two seconds of frames: long enough to show that no timeout lets start-up past the popup.
  Frames(120);
  EXPECT_EQ(confirmed, 0) << "nothing may go on before the popup is accepted";
  ASSERT_NE(Popup(), nullptr);
  EXPECT_FALSE(Stats::Instance().HasParam("cons"));
  EXPECT_FALSE(m.HasUserConsent());

  AcceptPopup();
  // Checked before any frame runs, since the answer has to be stored in the click itself and not
  // on a later frame.
  EXPECT_EQ(Stats::Instance().GetParamInt("cons", 0), 1);
  EXPECT_TRUE(m.HasUserConsent());
  Frames(10);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(Popup(), nullptr) << "accepting closes the popup";
  EXPECT_EQ(steps, (std::vector<std::string>{"popup_shown", "accepted", "settled"}));
  // The status was unknown, so the form service was asked; it said not required.
  EXPECT_EQ(form->GetConsentStatus(), ConsentStatus::NotRequired);
  // No form was needed, so "cmpwas" is not written and the settings get no privacy button.
  EXPECT_FALSE(Stats::Instance().HasParam("cmpwas"));
  EXPECT_FALSE(m.NeedShowCMPButton());
}

TEST_F(ConsentFlowTest, LaterLaunchShowsNoPopupAndWithCmpOffSettlesInTheFirstFrames) {
  Launch(Answer::NotRequired);
  UserConsentManager::Instance().SetConsent();
  // Written between the launches, so only the second manager reads it. The first had the form
  // enabled.
  WriteSettings(R"({"isCmpEnabled": false})");
  // With Required a form would open if the step ran, so zero requests prove that the switch
  // stopped it.
  UserConsentManager& m = Launch(Answer::Required);
  EXPECT_FALSE(m.NoAnsweredBefore());
  StartFlow(m);
  Frames(2);
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(m.HasUserConsent());
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(formRequests, 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"settled"}));
}

TEST_F(ConsentFlowTest, WithoutInternetTheFormStepIsSkippedAndStartUpGoesOn) {
  // Required again makes the check strict: only the missing connection can keep the form away.
  UserConsentManager& m = Launch(Answer::Required, false);
  StartFlow(m);
  Frames(3);
  AcceptPopup();
  Frames(5);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(formRequests, 0);
  EXPECT_EQ(form->GetConsentStatus(), ConsentStatus::Unknown) << "no request without internet";
  EXPECT_TRUE(Logged("Network check: NotConnected"));
  // Being offline skips the step but isn't recorded as a form error.
  EXPECT_FALSE(m.CmpHadError());
}

TEST_F(ConsentFlowTest, RequiredFormHoldsStartUpUntilAnsweredThenStaysAvailableFromSettings) {
  Launch(Answer::NotRequired);
  UserConsentManager::Instance().SetConsent();
  UserConsentManager& m = Launch(Answer::Required);
  StartFlow(m);
  // The form is open after half a second and start-up is still held. Unlike a lost connection or
  // an error, an open form doesn't end the step by itself.
  Frames(30);
  EXPECT_EQ(formRequests, 1);
  EXPECT_EQ(lastKind, InGameConsentForm::FormKind::Consent);
  EXPECT_EQ(confirmed, 0) << "the consent form waits for the player";
  EXPECT_TRUE(Logged("[Vell User Consent Manager] CMP consent status = Unknown"));
  // A refusal is a full answer too. It ends the step, sets the status to Obtained and writes
  // "cmpwas", just as agreement would, because what counts is that the player was asked.
  AnswerForm(false);
  Frames(3);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(Stats::Instance().GetParamInt("cmpwas", 0), 1);
  EXPECT_EQ(form->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_TRUE(m.NeedShowCMPButton());

  // The next launch: the answer is on record, so the form step does not run again, and the
  // privacy-options button stays, even with the platform form switched off in the settings.
  WriteSettings(R"({"isCmpEnabled": false})");
  UserConsentManager& again = Launch(Answer::Required);
  StartFlow(again);
  Frames(3);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(formRequests, 0);
  // The button rests on what the earlier launch stored, not on the current settings, so a player
  // who has answered can still change the answer.
  EXPECT_TRUE(again.NeedShowCMPButton());
}

TEST_F(ConsentFlowTest, FormErrorsAreLoggedAndEndTheStep) {
  Launch(Answer::NotRequired);
  UserConsentManager::Instance().SetConsent();
  UserConsentManager& m = Launch(Answer::Error);
  // The popup is already accepted, so the error is met in the form step itself. It must be logged
  // and remembered, yet still lead to the one confirmation.
  StartFlow(m);
  Frames(5);
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(m.CmpHadError());
  EXPECT_TRUE(Logged("[Vell User Consent Manager] CMP flow error! Code 3. Message: " +
                     std::string(InGameConsentForm::kErrorMessage)));
  EXPECT_FALSE(Stats::Instance().HasParam("cmpwas"));
  EXPECT_FALSE(m.NeedShowCMPButton());
}

// The stored "cmpwas" and the button have to agree in each row. An unknown status and an error
// both count as no button.
TEST_F(ConsentFlowTest, CmpButtonFollowsTheFormsAnswer) {
  struct Case {
    Answer answer;
    bool button;
  } cases[] = {{Answer::NotRequired, false},
               {Answer::Required, true},
               {Answer::Obtained, true},
               {Answer::Unknown, false},
               {Answer::Error, false}};
  for (const Case& c : cases) {
    // Without an empty store the "cmpwas" left by the Required row would give the later rows a
    // button too.
    FreshStore();
    Launch(Answer::NotRequired);
    UserConsentManager::Instance().SetConsent();
    UserConsentManager& m = Launch(c.answer);
    StartFlow(m);
    Frames(3);
    // Rows that open no form have nothing to answer, and AnswerForm would fail there.
    if (pendingAnswer) AnswerForm(true);
    Frames(3);
    EXPECT_EQ(confirmed, 1) << int(c.answer);
    EXPECT_EQ(m.NeedShowCMPButton(), c.button) << int(c.answer);
    EXPECT_EQ(Stats::Instance().HasParam("cmpwas"), c.button) << int(c.answer);
  }
}

TEST_F(ConsentFlowTest, CmpDateRule) {
  // The rule turns at midnight: 23:59:59 on 15 January 2024 is still off, and one second later it
  // is on. The ignore flag or a debug build lifts the date limit, but neither overrides
  // isCmpEnabled being false, as the last row shows.
  struct Case {
    bool enabled, ignoreDate, debugBuild;
    eng::DateTime now;
    bool expected;
  } cases[] = {
      {true, false, false, eng::DateTime(2024, 1, 15, 23, 59, 59), false},
      {true, false, false, eng::DateTime(2024, 1, 16), true},
      {true, true, false, eng::DateTime(2023, 6, 1), true},
      {true, false, true, eng::DateTime(2023, 6, 1), true},
      {false, true, true, eng::DateTime(2025, 6, 1), false},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string(R"({"isCmpEnabled": )") + (c.enabled ? "true" : "false") + R"(, "ignoreCMPDate": )" +
                  (c.ignoreDate ? "true" : "false") + "}");
    clock.SetStart(c.now);
    debugBuild = c.debugBuild;
    UserConsentManager& m = Launch(Answer::Required);
    // Drops the lines logged at creation, so the one looked for below must come from this call of
    // IsCMPEnabled.
    logs.clear();
    EXPECT_EQ(m.IsCMPEnabled(), c.expected) << c.now.ToIso();
    // The last row expects this line although its result is false: the date is reported as ignored
    // even when the form is switched off.
    EXPECT_EQ(Logged("[Vell User Consent Manager] Settings: CMP date is ignored!"), c.ignoreDate || c.debugBuild);
  }
}

TEST_F(ConsentFlowTest, PrivacyOptionsFromSettings) {
  // NoCallback and False are different results: with the form off or not required the caller hears
  // nothing, while a failure calls it once with false. A caller that waits for the callback must
  // allow for silence.
  enum class Expect { NoCallback, False, True };
  struct Case {
    const char* name;
    bool cmpEnabled;
    Answer answer;
    bool network;
    Expect expect;
  } cases[] = {
      {"cmp off", false, Answer::Obtained, true, Expect::NoCallback},
      {"no internet", true, Answer::Obtained, false, Expect::False},
      {"not required", true, Answer::NotRequired, true, Expect::NoCallback},
      {"form error", true, Answer::Error, true, Expect::False},
      {"shown", true, Answer::Obtained, true, Expect::True},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string(R"({"isCmpEnabled": )") + (c.cmpEnabled ? "true" : "false") + "}");
    FreshStore();
    Launch(c.answer);
    UserConsentManager::Instance().SetConsent();
    // The start-up request brings the status up to date, as on a real launch.
    UserConsentManager& m = Launch(c.answer, c.network);
    // This asks the form directly, past the manager and its network check, so the offline row has
    // a known status as well and fails only for want of a connection.
    form->RequestConsentInfoUpdate(false, nullptr);
    // A list rather than a flag, so that a missing call and a second call both show up.
    std::vector<bool> results;
    m.ShowCMPFromSettings([&](bool ok) { results.push_back(ok); });
    Frames(3);
    if (c.expect == Expect::True) {
      EXPECT_EQ(lastKind, InGameConsentForm::FormKind::PrivacyOptions) << c.name;
      EXPECT_TRUE(results.empty()) << c.name << ": the callback waits for the form to close";
      // Reaching this means the form is open and its callback parked. Only the answer lets the
      // manager report true.
      AnswerForm(true);
      Frames(3);
    }
    switch (c.expect) {
      case Expect::NoCallback:
        EXPECT_TRUE(results.empty()) << c.name;
        break;
      case Expect::False:
        EXPECT_EQ(results, std::vector<bool>{false}) << c.name;
        break;
      case Expect::True:
        EXPECT_EQ(results, std::vector<bool>{true}) << c.name;
        break;
    }
    // The offline row also reports false, but it doesn't count as a form error.
    EXPECT_EQ(m.CmpHadError(), c.answer == Answer::Error && c.cmpEnabled) << c.name;
    if (c.answer == Answer::NotRequired) {
      EXPECT_TRUE(Logged("[Vell User Consent Manager] Settings: CMP does not required!")) << c.name;
    }
  }
}

TEST_F(ConsentFlowTest, SettingsPopupDoesNotTouchTheStoredAnswer) {
  Launch(Answer::NotRequired);
  // Withdrawing stores -1 instead of removing the value. "cons" therefore has three states: absent
  // before any answer, 1 for consent and -1 for withdrawn.
  UserConsentManager::Instance().RemoveGDPRConsent();
  UserConsentManager& m = Launch(Answer::NotRequired);
  EXPECT_FALSE(m.NoAnsweredBefore()) << "a withdrawn answer is still an answer";
  m.ShowGdprFromSettings();
  ASSERT_NE(Popup(), nullptr);
  AcceptPopup();
  Frames(1);
  // Accepting the popup opened from the settings only closes it. The first launch's popup, by
  // contrast, stores 1 on the same click.
  EXPECT_EQ(Stats::Instance().GetParamInt("cons", 0), -1);
  EXPECT_FALSE(m.HasUserConsent());
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(ConsentFlowTest, CreationLogsAndMissingSettings) {
  Launch(Answer::NotRequired);
  EXPECT_TRUE(Logged("[Vell User Consent Manager] CMP flow is enabled in settings."));
  // Both sentences belong to a single log message with a line break inside, and Logged compares
  // the message as a whole.
  EXPECT_TRUE(Logged("[Vell User Consent Manager] 4.0rc17 version initialized!\nGDPR answer was received: False."));
  EXPECT_TRUE(UserConsentManager::Instance().SettingsLoaded());
  UserConsentManager::Instance().SetConsent();
  Launch(Answer::NotRequired);
  EXPECT_TRUE(Logged("[Vell User Consent Manager] 4.0rc17 version initialized!\nGDPR answer was received: True."));

  // Removed while a manager is alive; the next launch is what notices. It still yields a working
  // manager, with SettingsLoaded false and a log line.
  std::filesystem::remove(m_dir + "/UserConsentSettings.json");
  UserConsentManager& m = Launch(Answer::NotRequired);
  EXPECT_FALSE(m.SettingsLoaded());
  EXPECT_TRUE(Logged("[Vell User Consent Manager] Can't find User Consent Settings under Resources folder!"));
}

TEST_F(ConsentFlowTest, UnknownLocaleFallsBackToEnglishWithTheErrorLine) {
  // Has to be set before Launch, because the language is chosen while the manager is created.
  locale = "xx-yy";
  UserConsentManager& m = Launch(Answer::NotRequired);
  EXPECT_TRUE(Logged("[Vell User Consent Manager] Can't find language with iso xx-yy!"));
  EXPECT_EQ(m.Localization().currentLanguage, "en-us");
  EXPECT_EQ(m.Localization().Current().GDPRHeader, "Welcome!");
  m.ShowGdprFromSettings();
  ASSERT_NE(Popup(), nullptr);
  // The fallback gives a complete popup: the English text, with the company name from the settings
  // filled in.
  EXPECT_EQ(Popup()->m_txtDescription->Text(), "A game by Vell Works.");
}

}  // namespace
}  // namespace qp::testing

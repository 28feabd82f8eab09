// Progress store on a real SQLite store in a scratch folder, with a clock stepped by hand.
// A "relaunch" ends the Stats instance and starts a new one on the same file, as a new process.
#include "base/stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/analytics_trace.h"
#include "engine/core/log.h"
#include "engine/services/clock.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"
#include "services/local_zone.h"

namespace {

using eng::DateTime;
using qp::Stats;

// One analytics call as the trace sink saw it: the service it went through, the event name and its
// parameters. The remote settings test compares whole Params values, so an extra or missing
// parameter fails it too.
struct TracedEvent {
  std::string via;
  std::string name;
  qp::Params params;
};

// Stats works here on a real store, clock and remote config that belong to the fixture and outlive
// each Stats instance. Only what Stats keeps in its own memory is lost between two Launch calls.
// The observer and the sinks fill writes, events and logs, which tests clear before the step they
// measure.
class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qp-stats-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(store.Open(m_dir + "/progress.db"));
    store.SetObserver([this](const std::string& key, const auto&) { writes.push_back(key); });
    // The clock reads the member on every query, so time stands still until a test calls Advance,
    // shifts the clock or launches again.
    clock.SetSecondsSource([this] { return seconds; });
    // This sink and the log sink are process-wide and capture the fixture, so TearDown must
    // replace both before the fixture is destroyed.
    qp::AnalyticsTrace::SetSink([this](const char* via, const std::string& name, const qp::Params& p) {
      events.push_back({via, name, p});
    });
    eng::SetLogSink([this](eng::LogLevel, std::string_view tag, std::string_view msg) {
      // The views are copied into strings because the text behind them need not outlive the call.
      logs.push_back(std::string(tag) + ": " + std::string(msg));
    });
  }
  void TearDown() override {
    // Stats was handed the store in Init, so it ends before the store closes, and the folder goes
    // last, once the database file is no longer open.
    Stats::Shutdown();
    qp::AnalyticsTrace::SetSink({});
    eng::SetLogSink({});
    store.Close();
    std::filesystem::remove_all(m_dir);
  }

  // Simulates a process start at the given local time. The start date must be set before Init,
  // because Init itself records the first-launch day. Shutdown also runs on the first launch, when
  // there is no instance yet.
  void Launch(const DateTime& now) {
    Stats::Shutdown();
    clock.SetStart(now);
    Stats::Init(store, clock, remote);
  }
  void Advance(double s) { seconds += s; }
  Stats& S() { return Stats::Instance(); }

  std::string m_dir;
  eng::KeyValueStore store;
  eng::ClockService clock;
  eng::RemoteConfig remote{nullptr};
  // The starting value has no meaning of its own: SetStart ties the given date to whatever the
  // counter shows. The timer test relies on this when it relaunches with the counter already at
  // 1300.
  double seconds = 1000;
  std::vector<std::string> writes;
  std::vector<TracedEvent> events;
  std::vector<std::string> logs;
};

TEST_F(StatsTest, FreshInstallReadsTheDefaultsAndStoresTodaysMidnight) {
  Launch(DateTime(2026, 3, 14, 15, 30, 12));
  EXPECT_EQ(S().level(), 1);
  EXPECT_EQ(S().attempt(), 1);
  EXPECT_EQ(S().levelDigg(), 0);
  EXPECT_EQ(S().coins(), 0);
  EXPECT_EQ(S().bestScores(), 0);
  EXPECT_EQ(S().skin(), 0);
  EXPECT_EQ(S().cupBalls(), 0);
  EXPECT_EQ(S().adCounter(), 0);
  EXPECT_FALSE(S().muteSFX());
  EXPECT_FALSE(S().muteVibro());
  EXPECT_EQ(S().scores(), 0);
  EXPECT_EQ(S().DaysFromStart(), 0);
  // Dates are stored as tick text under the name with an "n_" prefix. The time of day is dropped,
  // so 15:30:12 becomes midnight of the same day.
  EXPECT_EQ(store.GetString("n_first_start_day", ""), eng::TicksToText(DateTime(2026, 3, 14).Ticks()));
}

TEST_F(StatsTest, PropertiesPersistUnderTheirKeysAcrossALaunch) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  S().level(7);
  S().levelDigg(2);
  S().attempt(12);
  S().coins(340);
  S().cupBalls(9);
  S().skin(4);
  S().adCounter(3);
  S().muteSFX(true);
  S().muteVibro(true);
  S().scores(55);
  // The new instance has nothing in memory, so the values read below can only come from the store.
  Launch(DateTime(2026, 3, 14, 9, 5, 0));
  EXPECT_EQ(store.GetInt("curr_level", 0), 7);
  EXPECT_EQ(store.GetInt("curr_digg", 0), 2);
  EXPECT_EQ(store.GetInt("curr_attmpt", 0), 12);
  EXPECT_EQ(store.GetInt("num_coins", 0), 340);
  EXPECT_EQ(store.GetInt("cupp_balls", 0), 9);
  EXPECT_EQ(store.GetInt("skin", -1), 4);
  EXPECT_EQ(store.GetInt("ad_counter", 0), 3);
  EXPECT_EQ(store.GetInt("sfx_mute", 0), 1);
  EXPECT_EQ(store.GetInt("vibro_mute", 0), 1);
  EXPECT_EQ(S().level(), 7);
  EXPECT_TRUE(S().muteSFX());
  EXPECT_EQ(S().scores(), 0) << "the running score is not persisted";
  // Any non-zero int reads as true.
  store.Set("vibro_mute", 5);
  // The value went straight into the store with no relaunch, so the getter must read the store and
  // not a cached copy.
  EXPECT_TRUE(S().muteVibro());
}

TEST_F(StatsTest, DaysFromStartCountsCalendarDaysFromTheFirstLaunch) {
  struct Case {
    const char* what;
    DateTime first, later;
    int days;
  };
  // The count is of midnights passed, not of full 24-hour spans: 23:58 to 00:01 is three minutes
  // but one day, while 08:00 to 23:59:59 is none. From 28 February 2028 to 1 March is two, because
  // of the 29th.
  const Case cases[] = {
      {"same day, late", DateTime(2026, 3, 14, 8, 0, 0), DateTime(2026, 3, 14, 23, 59, 59), 0},
      {"next day, one minute after midnight", DateTime(2026, 3, 14, 23, 58, 0), DateTime(2026, 3, 15, 0, 1, 0), 1},
      {"next day, at midnight", DateTime(2026, 3, 14, 12, 0, 0), DateTime(2026, 3, 15, 0, 0, 0), 1},
      {"across a month and a leap day", DateTime(2028, 2, 28, 20, 0, 0), DateTime(2028, 3, 1, 0, 1, 0), 2},
      {"a year later", DateTime(2026, 3, 14, 12, 0, 0), DateTime(2027, 3, 14, 0, 0, 1), 365},
      // A clock set before the first launch: the first day still, never a negative day.
      {"eight days before", DateTime(2026, 3, 14, 12, 0, 0), DateTime(2026, 3, 6, 12, 0, 0), 0},
      {"a year before", DateTime(2026, 3, 14, 12, 0, 0), DateTime(2025, 3, 14, 12, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this wipe the first-launch date of the previous case would still be stored, and
    // Launch(c.first) would keep it.
    for (const auto& key : store.Keys()) store.Delete(key);
    Launch(c.first);
    // Nothing is read between the two launches, so the first day must have been stored by Init and
    // not by a later getter call.
    Launch(c.later);
    EXPECT_EQ(S().DaysFromStart(), c.days);
    EXPECT_EQ(S().FirstStart(), c.first.Date()) << "the first-launch date never moves";
  }
}

TEST_F(StatsTest, BestScoresOnlyRisesAndWritesOnlyWhenItDoes) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  store.Set("best_scores", 150);
  // Clears the writes made by Init and by the line above, so that only those of the setter are
  // counted.
  writes.clear();
  S().bestScores(120);
  // An equal score is not a new best and must not cause a write.
  S().bestScores(150);
  EXPECT_EQ(S().bestScores(), 150);
  EXPECT_TRUE(writes.empty());
  S().bestScores(151);
  EXPECT_EQ(store.GetInt("best_scores", 0), 151);
  EXPECT_EQ(writes, std::vector<std::string>{"best_scores"});
}

TEST_F(StatsTest, SpendCoinsTakesOnlyWhatIsThere) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  S().coins(49);
  // A refused purchase leaves the balance as it was: 49 coins stay 49, with no partial payment. A
  // price equal to the balance is accepted below and leaves 0.
  EXPECT_FALSE(S().SpendCoins(50));
  EXPECT_EQ(S().coins(), 49);
  S().coins(50);
  EXPECT_TRUE(S().SpendCoins(50));
  // The default of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(store.GetInt("num_coins", -1), 0);
}

TEST_F(StatsTest, ParamsReadDefaultsAndIncrementFromZero) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  EXPECT_FALSE(S().HasParam("sus_gameover"));
  // A missing parameter counts as 0 and the call returns the new total: 0 + 1 = 1, then 1 + 5 = 6.
  // The key is stored under the plain name, without a prefix.
  EXPECT_EQ(S().ParamIncInt("sus_gameover", 1), 1);
  EXPECT_EQ(store.GetInt("sus_gameover", 0), 1);
  EXPECT_EQ(S().ParamIncInt("sus_gameover", 5), 6);
  EXPECT_EQ(S().GetParamInt("shop_available_items", 1), 1);
  S().SetParam("init_ads_delay", 2.5f);
  S().SetParam("label", "x");
  EXPECT_TRUE(S().HasParam("init_ads_delay"));
  EXPECT_FLOAT_EQ(S().GetParamFloat("init_ads_delay", 0), 2.5f);
  EXPECT_EQ(S().GetParamStr("label", ""), "x");
  EXPECT_EQ(S().GetParamStr("missing", "def"), "def");
}

TEST_F(StatsTest, TimerRunsOutAtItsEndMoment) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  EXPECT_FALSE(S().HasTimer("skn_timer_next"));
  EXPECT_EQ(S().GetTimer("skn_timer_next"), 0.0f);
  EXPECT_FALSE(store.Has("n_timer_skn_timer_next")) << "reading an unset timer writes nothing";

  // SetTimer takes a length in seconds and stores the end moment as a date, under "n_timer_" plus
  // the name. The time left is worked out from the clock on each read, so nothing has to tick.
  S().SetTimer("skn_timer_next", 240);
  EXPECT_TRUE(store.Has("n_timer_skn_timer_next"));
  EXPECT_TRUE(S().HasTimer("skn_timer_next"));
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), 240.0f, 1e-3);
  Advance(239.5);
  EXPECT_TRUE(S().HasTimer("skn_timer_next"));
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), 0.5f, 1e-3);
  Advance(0.5);
  // The end moment itself counts as over: after 239.5 + 0.5 seconds nothing is left and HasTimer
  // is false.
  EXPECT_LE(S().GetTimer("skn_timer_next"), 0.0f);
  EXPECT_FALSE(S().HasTimer("skn_timer_next"));
  Advance(60);
  // An ended timer is not clamped to 0; it goes on below zero and tells how long ago it ended.
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), -60.0f, 1e-3);
  // The timer survives a relaunch.
  S().SetTimer("skn_timer_next", 100);
  // The relaunch comes 30 seconds into a 100 second timer, so 70 remain.
  Launch(clock.Now().AddSeconds(30));
  EXPECT_NEAR(S().GetTimer("skn_timer_next"), 70.0f, 1e-3);
}

// A timer set while the device clock ran ahead ends once the clock is put right: its end lies
// further ahead than the timer's own length.
TEST_F(StatsTest, ATimerWhoseEndLiesFurtherAheadThanItsLengthHasEnded) {
  struct Case {
    const char* what;
    double clockMovedBy;  // seconds, after the timer was set
    bool running;
  };
  // The time left is checked against the stored length. A minute back makes it 240 + 60 = 300,
  // more than 240, so the timer is over; a minute forward makes it 180, so it still runs.
  const Case cases[] = {
      {"untouched clock", 0, true},
      {"a year ahead when set, right date now", -365 * 86400.0, false},
      {"a minute back: 300 s left of a 240 s timer", -60, false},
      {"a minute forward", 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launch(DateTime(2026, 3, 14, 9, 0, 0));
    S().SetTimer("skn_timer_next", 240);
    clock.Shift(c.clockMovedBy);
    Launch(clock.Now());
    EXPECT_EQ(S().HasTimer("skn_timer_next"), c.running);
    // This holds for the ended cases too: a clock moved back by a year must not show up as a year
    // of waiting.
    EXPECT_LE(S().GetTimer("skn_timer_next"), 240.0f);
  }
  // A timer stored without its length (an older build): no timer runs for more than a day.
  store.Delete("timer_seconds_skn_timer_next");
  // SaveDTime adds the "n_" prefix itself, so this overwrites the end date that SetTimer stored.
  // With the length gone the limit is a day: 200 days ahead counts as ended, while 400 seconds
  // runs, although it is more than the former 240.
  S().SaveDTime("timer_skn_timer_next", clock.Now().AddDays(200));
  EXPECT_FALSE(S().HasTimer("skn_timer_next"));
  S().SaveDTime("timer_skn_timer_next", clock.Now().AddSeconds(400));
  EXPECT_TRUE(S().HasTimer("skn_timer_next"));
}

TEST_F(StatsTest, OlderFormDatesMigrateOnFirstLoad) {
  // With the device at UTC, the trailing Z in the second case shifts nothing.
  qptest::LocalZone utc("UTC0");
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  const DateTime def(2020, 1, 1, 0, 0, 0);
  struct Case {
    const char* stored;
    DateTime expected;
  };
  // The slash form puts the month first, so 11/02 is 2 November. Empty or unreadable text gives
  // the caller's default, and that default is what gets stored in the new form.
  const Case cases[] = {
      {"2025-11-02T08:15:30", DateTime(2025, 11, 2, 8, 15, 30)},
      {"2025-11-02 08:15:30.250Z", DateTime(2025, 11, 2, 8, 15, 30, 250)},
      {"11/02/2025 08:15:30", DateTime(2025, 11, 2, 8, 15, 30)},
      {"", def},
      {"not a date", def},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store.Set("gift_day", std::string(c.stored));
    // Only the presence of a key is tested, under either form, so even empty or unreadable text
    // counts as saved.
    EXPECT_TRUE(S().HasSavedDTime("gift_day"));
    // The load does the migration: it reads the old text, writes the result as ticks under
    // "n_gift_day" and removes the old key.
    EXPECT_EQ(S().LoadDTime("gift_day", def), c.expected);
    EXPECT_FALSE(store.Has("gift_day"));
    EXPECT_EQ(store.GetString("n_gift_day", ""), eng::TicksToText(c.expected.Ticks()));
    EXPECT_EQ(S().LoadDTime("gift_day", def), c.expected) << "the new form reads back the same";
    // Removes the migrated value so that the next case has only its old text to read. The final
    // check below also needs both keys gone.
    store.Delete("n_gift_day");
  }
  EXPECT_FALSE(S().HasSavedDTime("gift_day"));
}

TEST_F(StatsTest, OlderFormDatesThatNameAZoneReadAsTheDevicesLocalTime) {
  // POSIX zone strings count hours west of UTC as positive, which is why a zone to the east has a
  // minus sign.
  qptest::LocalZone east2("QPT-2");  // two hours east of UTC
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  struct Case {
    const char* stored;
    DateTime expected;
  };
  // Text with a zone is converted to UTC and then to local time. The last case, 23:30:00.5 at
  // -01:00, is 00:30:00.5 UTC on the 3rd and so 02:30:00.5 local, which also moves the date.
  const Case cases[] = {
      {"2025-11-02T08:15:30", DateTime(2025, 11, 2, 8, 15, 30)},  // no zone: local already
      {"2025-11-02T08:15:30Z", DateTime(2025, 11, 2, 10, 15, 30)},
      {"2025-11-02T08:15:30+02:00", DateTime(2025, 11, 2, 8, 15, 30)},
      {"2025-11-02T23:30:00.5-01:00", DateTime(2025, 11, 3, 2, 30, 0, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store.Set("gift_day", std::string(c.stored));
    EXPECT_EQ(S().LoadDTime("gift_day", DateTime(2020, 1, 1)), c.expected);
    EXPECT_EQ(store.GetString("n_gift_day", ""), eng::TicksToText(c.expected.Ticks()));
    store.Delete("n_gift_day");
  }
}

TEST_F(StatsTest, FirstLaunchDateInTheOlderFormIsKeptAndMigrated) {
  // Stored before the first Launch, so Init meets an installation that already has a first day. If
  // it took today instead, the count below would be 0 and not 14 - 10 = 4.
  store.Set("first_start_day", std::string("2026-03-10T00:00:00"));
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  EXPECT_EQ(S().DaysFromStart(), 4);
  EXPECT_FALSE(store.Has("first_start_day"));
  EXPECT_EQ(store.GetString("n_first_start_day", ""), eng::TicksToText(DateTime(2026, 3, 10).Ticks()));
}

TEST_F(StatsTest, DamagedTickTextIsReadAsTheDefaultAndRewritten) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  const DateTime def(2024, 6, 1, 12, 0, 0);
  // Each value is wrong in its own way for tick text: trailing letters, a date in the older form
  // under the new key, a negative number, empty text, and an integer where a string belongs.
  const std::vector<eng::KeyValueStore::Value> damaged = {std::string("12abc"), std::string("2025-01-01T00:00:00"),
                                                          std::string("-5"), std::string(""), int32_t(42)};
  for (const auto& value : damaged) {
    store.Set("n_offer_day", value);
    logs.clear();
    EXPECT_EQ(S().LoadDTime("offer_day", def), def);
    EXPECT_EQ(store.GetString("n_offer_day", ""), eng::TicksToText(def.Ticks()));
    // Fatal on a mismatch, because the next line indexes the first entry.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("stats: "), std::string::npos);
    logs.clear();
    // A different default is passed on purpose: getting the first one back shows that it was read
    // from the store.
    EXPECT_EQ(S().LoadDTime("offer_day", DateTime(2000, 1, 1)), def) << "mended for good";
    EXPECT_TRUE(logs.empty());
  }
}

TEST_F(StatsTest, TemporaryVariablesAreTypedAndLostOnRelaunch) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  // Reading with a default does not create the variable, as the next check shows.
  EXPECT_EQ(S().GetTempVarInt("x", 7), 7);
  EXPECT_FALSE(S().HasTempVar("x"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(S().GetTempVar("x")));
  // A variable can be present yet hold no value: HasTempVar reports it, while the typed getter
  // falls back to its default.
  S().SetTempVar("x", Stats::TempValue());
  EXPECT_TRUE(S().HasTempVar("x"));
  EXPECT_EQ(S().GetTempVarInt("x", 7), 7) << "an empty variable reads as the default";
  S().SetTempVar("x", 3);
  EXPECT_EQ(S().GetTempVarInt("x", 7), 3);
  S().SetTempVar("f", 1.5f);
  EXPECT_EQ(S().GetTempVarFloat("f", 0), 1.5f);
  Launch(DateTime(2026, 3, 14, 9, 1, 0));
  EXPECT_FALSE(S().HasTempVar("x"));
}

TEST_F(StatsTest, TemporaryVariableOfAnotherTypeIsAProgrammingError) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  S().SetTempVar("f", 1.5f);
  // The death check runs the statement in a child process, so this Stats instance survives and the
  // test can go on to the second one.
  EXPECT_DEATH(S().GetTempVarInt("f", 0), "getter of the type");
  S().SetTempVar("i", 2);
  // Not even an int is widened to float; the getter must match the stored type exactly.
  EXPECT_DEATH(S().GetTempVarFloat("i", 0), "getter of the type");
}

TEST_F(StatsTest, InstanceBeforeInitSaysToCallInit) {
  // Launch is not called here, so after this no instance exists, whatever ran earlier in the
  // process.
  Stats::Shutdown();
  EXPECT_DEATH(Stats::Instance(), "Stats::Init");
}

TEST_F(StatsTest, RemoteCompletionSetsTheFlagOnlyFor200AndAlwaysReports) {
  Launch(DateTime(2026, 3, 14, 9, 0, 0));
  // Response code 0 stands for a fetch that failed: the event is still sent, but the flag stays
  // down and remote values read as their defaults.
  remote.CompleteLocally(nlohmann::json::object(), 0);
  EXPECT_FALSE(S().IsRemoteSettingsUpdated());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].via, "Analytics");
  EXPECT_EQ(events[0].name, "REMOTE_SETTINGS_UPDATED");
  const qp::Params failed{{"from_server", false}, {"settings_changed", false}, {"response", 0}};
  EXPECT_EQ(events[0].params, failed);
  EXPECT_EQ(S().GetRemoteInt("ad_interstitial_start_at", 3), 3);

  remote.CompleteLocally(nlohmann::json{{"ad_interstitial_start_at", 5}, {"url_instargam", "https://x.example"}}, 200);
  EXPECT_TRUE(S().IsRemoteSettingsUpdated());
  ASSERT_EQ(events.size(), 2u);
  const qp::Params ok{{"from_server", true}, {"settings_changed", true}, {"response", 200}};
  EXPECT_EQ(events[1].params, ok);
  EXPECT_EQ(S().GetRemoteInt("ad_interstitial_start_at", 3), 5);
  EXPECT_EQ(S().GetRemoteStr("url_instargam", ""), "https://x.example");
  // The setting arrived as the integer 5, and the float getter converts it, unlike the getters for
  // temporary variables.
  EXPECT_FLOAT_EQ(S().GetRemoteFloat("ad_interstitial_start_at", 0), 5.0f);
  EXPECT_TRUE(S().GetRemoteBool("missing", true));

  // A later failed fetch reports again and leaves the flag set.
  S().RemoteSettingsCompleted(false, false, 503);
  EXPECT_TRUE(S().IsRemoteSettingsUpdated());
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace

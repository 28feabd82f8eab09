/*
 * Keeps player progress by mapping named properties, dates and timers onto keys of one key-value
 * store, with no cached copy except the first-start date. Init builds the instance, Load settles
 * the first day and the day run, and the remote configuration's completion is routed back into the
 * instance. Dates pass through SaveDTime and LoadDTime, which also convert an older stored form,
 * and timers are built on those dates plus a stored length. Temporary variables stay in a map and
 * vanish with the instance; the remote-updated flag is one of them.
 */
#include "base/stats.h"

#include <algorithm>

#include "base/analytics.h"
#include "engine/core/log.h"
#include "engine/services/remote_config.h"
#include "engine/services/store.h"

namespace qp {
namespace {

// These texts are the keys in players' saves. Changing one, even its spelling, makes existing
// saves read as the default.
constexpr const char* kLevel = "curr_level";
constexpr const char* kLevelDigg = "curr_digg";
constexpr const char* kAttempt = "curr_attmpt";
constexpr const char* kBestScores = "best_scores";
constexpr const char* kCoins = "num_coins";
constexpr const char* kCupBalls = "cupp_balls";
constexpr const char* kSkin = "skin";
constexpr const char* kAdCounter = "ad_counter";
constexpr const char* kMuteSfx = "sfx_mute";
constexpr const char* kMuteVibro = "vibro_mute";
// The length a timer was set with, in seconds.
constexpr const char* kTimerSecondsPrefix = "timer_seconds_";
// Days in a row: the last calendar day played (days since 0001-01-01), the run of days up to
// it, and the longest run so far.
constexpr const char* kPlayedDay = "played_day";
constexpr const char* kDaysInARow = "days_in_a_row";
constexpr const char* kBestDaysInARow = "days_in_a_row_best";
// For a timer stored without its length (by an older build): no timer of the game runs a day.
constexpr int kLongestTimerSeconds = 86400;

// The prefix keeps a date apart from a plain parameter of the same name. A timer's end gets both
// prefixes: timer "gift" is stored under "n_timer_gift".
std::string DateKey(const std::string& name) { return Stats::kDatePrefix + name; }

}  // namespace

void Stats::Init(eng::KeyValueStore& store, eng::ClockService& clock, eng::RemoteConfig& remote) {
  ENG_ASSERT(!s_instance, "Stats::Init runs once per process; call Stats::Shutdown first to start afresh");
  s_instance.reset(new Stats(store, clock, remote));
  s_instance->Load();
  // The callback looks the instance up again when it runs and does nothing if there is none,
  // rather than holding a pointer that Shutdown would leave dangling.
  remote.SetCompletion([](bool fromServer, bool changed, int response) {
    if (s_instance) s_instance->RemoteSettingsCompleted(fromServer, changed, response);
  });
}

Stats& Stats::Instance() {
  ENG_ASSERT(s_instance, "call qp::Stats::Init(store, clock, remote) at start-up before using Stats::Instance()");
  return *s_instance;
}

void Stats::Shutdown() {
  // Detached first, because the remote configuration is reached through the instance that the next
  // line destroys.
  if (s_instance) s_instance->m_remote.SetCompletion({});
  s_instance.reset();
}

Stats::Stats(eng::KeyValueStore& store, eng::ClockService& clock, eng::RemoteConfig& remote)
    : m_store(store), m_clock(clock), m_remote(remote) {}

Stats::~Stats() = default;

// On the first launch nothing is stored, so today's date is taken and saved. Later launches read
// that date back and write the same value again.
void Stats::Load() {
  const eng::DateTime today = TimeNow().Date();
  _firstStart = LoadDTime(kFirstStartDay, today);
  SaveDTime(kFirstStartDay, _firstStart);
  NotePlayedToday();
}

// Example with last day 100 and a run of 3: day 100 changes nothing, day 101 makes the run 4, day
// 102 or later restarts it at 1, and day 99 keeps 3 and becomes the new last day.
void Stats::NotePlayedToday() {
  // Whole days since the calendar's first day, so neighbouring dates differ by exactly 1 across
  // months and years. A stored 0 means no day has been noted yet.
  const int today = int(TimeNow().Date().Ticks() / eng::DateTime::kTicksPerDay);
  const int last = GetParamInt(kPlayedDay, 0);
  if (last == today) return;
  int run = GetParamInt(kDaysInARow, 0);
  if (last == 0 || today > last + 1)
    run = 1;
  else if (today == last + 1)
    ++run;
  // A clock moved back: today counts from here on, the run so far is kept.
  run = std::max(run, 1);
  SetParam(kPlayedDay, today);
  SetParam(kDaysInARow, run);
  if (run > GetParamInt(kBestDaysInARow, 0)) SetParam(kBestDaysInARow, run);
}

int Stats::DaysInARow() const { return std::max(1, GetParamInt(kDaysInARow, 1)); }

// The current run takes part in the maximum, so the best is never reported below the run in
// progress.
int Stats::BestDaysInARow() const { return std::max(DaysInARow(), GetParamInt(kBestDaysInARow, 1)); }

// --- persisted properties ---------------------------------------------------------------

int Stats::level() const { return GetParamInt(kLevel, 1); }
void Stats::level(int v) { SetParam(kLevel, v); }
int Stats::levelDigg() const { return GetParamInt(kLevelDigg, 0); }
void Stats::levelDigg(int v) { SetParam(kLevelDigg, v); }
int Stats::attempt() const { return GetParamInt(kAttempt, 1); }
void Stats::attempt(int v) { SetParam(kAttempt, v); }
int Stats::bestScores() const { return GetParamInt(kBestScores, 0); }
void Stats::bestScores(int v) {
  if (v > GetParamInt(kBestScores, 0)) SetParam(kBestScores, v);
}
int Stats::coins() const { return GetParamInt(kCoins, 0); }
void Stats::coins(int v) { SetParam(kCoins, v); }
int Stats::cupBalls() const { return GetParamInt(kCupBalls, 0); }
void Stats::cupBalls(int v) { SetParam(kCupBalls, v); }
int Stats::skin() const { return GetParamInt(kSkin, 0); }
void Stats::skin(int v) { SetParam(kSkin, v); }
int Stats::adCounter() const { return GetParamInt(kAdCounter, 0); }
void Stats::adCounter(int v) { SetParam(kAdCounter, v); }
bool Stats::muteSFX() const { return GetBool(kMuteSfx); }
void Stats::muteSFX(bool v) { SetBool(kMuteSfx, v); }
bool Stats::muteVibro() const { return GetBool(kMuteVibro); }
void Stats::muteVibro(bool v) { SetBool(kMuteVibro, v); }

// Switches are stored as integers: any value but 0 reads as true, and an absent key as false.
bool Stats::GetBool(const char* key) const { return GetParamInt(key, 0) != 0; }
void Stats::SetBool(const char* key, bool v) { SetParam(key, v ? 1 : 0); }

// All or nothing: with 50 coins, a price of 50 leaves 0 and returns true, while 51 returns false
// and writes nothing.
bool Stats::SpendCoins(int need) {
  const int have = coins();
  if (have < need) return false;
  coins(have - need);
  return true;
}

// --- generic keys --------------------------------------------------------------------------
// The store commits every Set/Delete before it returns, which is the flush each write needs.

bool Stats::HasParam(const std::string& name) const { return m_store.Has(name); }
void Stats::SetParam(const std::string& name, int value) { m_store.Set(name, int32_t(value)); }
void Stats::SetParam(const std::string& name, float value) { m_store.Set(name, value); }
void Stats::SetParam(const std::string& name, const std::string& value) { m_store.Set(name, value); }
int Stats::GetParamInt(const std::string& name, int defValue) const { return m_store.GetInt(name, defValue); }
float Stats::GetParamFloat(const std::string& name, float defValue) const { return m_store.GetFloat(name, defValue); }
std::string Stats::GetParamStr(const std::string& name, const std::string& defValue) const {
  return m_store.GetString(name, defValue);
}
void Stats::DeleteParam(const std::string& name) { m_store.Delete(name); }

// An absent key counts from 0, and a negative addValue subtracts. The new total is returned, which
// saves the caller a second read.
int Stats::ParamIncInt(const std::string& name, int addValue) {
  const int sum = GetParamInt(name, 0) + addValue;
  SetParam(name, sum);
  return sum;
}

// --- dates and timers --------------------------------------------------------------------

void Stats::SaveDTime(const std::string& paramName, const eng::DateTime& dt) {
  // Stored as text because a tick count needs 64 bits, while integers are written to the store
  // here as 32.
  m_store.Set(DateKey(paramName), eng::TicksToText(dt.Ticks()));
}

// Reading can write: an old-form date is moved to the new key and a damaged one is replaced, which
// is why this and the timer getters are not const. The old form is looked for first and wins if
// both exist.
eng::DateTime Stats::LoadDTime(const std::string& paramName, const eng::DateTime& def) {
  if (HasParam(paramName)) {
    // The older form: the bare name holding a date as text. Migrate it, mending a damaged one.
    const std::string text = GetParamStr(paramName, "");
    eng::DateTime result = def;
    // An empty or unreadable text gives the default; the reset discards whatever the failed parse
    // may have left in `result`.
    if (!text.empty() && !ParseIndp(text, result)) result = def;
    DeleteParam(paramName);
    SaveDTime(paramName, result);
    return result;
  }
  const std::string key = DateKey(paramName);
  const std::optional<eng::KeyValueStore::Value> stored = m_store.Get(key);
  // A missing date is not an error, and the default is not stored. A caller that wants it kept
  // must save it, as Load does.
  if (!stored) return def;
  int64_t ticks = 0;
  eng::DateTime dt;
  // Null when the stored value is of another type, which then takes the same path as a text that
  // is not a valid tick count.
  const std::string* text = std::get_if<std::string>(&*stored);
  if (text && eng::ParseTicks(*text, ticks) && eng::DateTime::FromTicks(ticks, dt)) return dt;
  // Not a tick count: a damaged value. The caller's default takes its place for good.
  eng::LogWarning("stats", "stored date " + key + " is not a tick count; rewritten with the default");
  SaveDTime(paramName, def);
  return def;
}

// Both forms count, so a date from an older build is found before LoadDTime has converted it.
bool Stats::HasSavedDTime(const std::string& paramName) const {
  return HasParam(DateKey(paramName)) || HasParam(paramName);
}

bool Stats::ParseIndp(const std::string& str, eng::DateTime& dt) { return eng::DateTime::ParseInvariant(str, dt); }

eng::DateTime Stats::TimeNow() const { return m_clock.Now(); }

void Stats::SetTimer(const std::string& name, int seconds) {
  // The length is kept beside the end because GetTimer needs it to recognise an end that lies too
  // far ahead.
  SetParam(kTimerSecondsPrefix + name, seconds);
  SaveDTime(kTimerPrefix + name, TimeNow().AddSeconds(seconds));
}

// Seconds left. A timer never set gives 0, since its end defaults to now. With a length of 300, an
// end 120 s ahead gives 120, one 4000 s ahead gives 0, and one 10 s past gives -10, so callers
// should test for above 0.
float Stats::GetTimer(const std::string& name) {
  const eng::DateTime now = TimeNow();
  const eng::DateTime end = LoadDTime(kTimerPrefix + name, now);
  const double left = end.SecondsSince(now);
  const int length = GetParamInt(kTimerSecondsPrefix + name, kLongestTimerSeconds);
  // The comparison is strict, so a timer read at the very moment it was set still shows its full
  // length.
  return left > std::max(length, 0) ? 0.0f : float(left);
}

// An ended timer keeps its stored date, so presence alone is not enough; there must be time left
// too.
bool Stats::HasTimer(const std::string& name) { return HasSavedDTime(kTimerPrefix + name) && GetTimer(name) > 0; }

bool Stats::IsProgressSaved() const { return m_store.SavingState() == eng::KeyValueStore::Saving::Saved; }

int Stats::DaysFromStart() const {
  // Whole days, cut toward zero, on exact ticks.
  return int(std::max<int64_t>(0, (TimeNow().Ticks() - _firstStart.Ticks()) / eng::DateTime::kTicksPerDay));
}

// --- temporary variables -----------------------------------------------------------------

void Stats::SetTempVar(const std::string& name, TempValue v) { _tempVars[name] = std::move(v); }

// True also for a variable set to the empty value, although the typed getters then return their
// default.
bool Stats::HasTempVar(const std::string& name) const { return _tempVars.count(name) != 0; }

// Returns a copy; an absent name and one set to the empty value give the same result here.
Stats::TempValue Stats::GetTempVar(const std::string& name) const {
  auto it = _tempVars.find(name);
  return it == _tempVars.end() ? TempValue() : it->second;
}

int Stats::GetTempVarInt(const std::string& name, int default_int) const {
  auto it = _tempVars.find(name);
  if (it == _tempVars.end() || std::holds_alternative<std::monostate>(it->second)) return default_int;
  // No conversion is made between types. Past this check, std::get would throw on a mismatch.
  ENG_ASSERT(std::holds_alternative<int>(it->second),
             "temporary variable read as int holds another type: use the getter of the type it was set with");
  return std::get<int>(it->second);
}

float Stats::GetTempVarFloat(const std::string& name, float default_float) const {
  auto it = _tempVars.find(name);
  if (it == _tempVars.end() || std::holds_alternative<std::monostate>(it->second)) return default_float;
  // An int is not widened: a variable set with 1 must be read as int, and one meant for this
  // getter set with 1.0f.
  ENG_ASSERT(std::holds_alternative<float>(it->second),
             "temporary variable read as float holds another type: use the getter of the type it was set with");
  return std::get<float>(it->second);
}

// --- remote configuration ---------------------------------------------------------------

int Stats::GetRemoteInt(const std::string& name, int defaultValue) const { return m_remote.GetInt(name, defaultValue); }
float Stats::GetRemoteFloat(const std::string& name, float defaultValue) const {
  return m_remote.GetFloat(name, defaultValue);
}
bool Stats::GetRemoteBool(const std::string& name, bool defaultValue) const {
  return m_remote.GetBool(name, defaultValue);
}
std::string Stats::GetRemoteStr(const std::string& name, const std::string& defaultValue) const {
  return m_remote.GetString(name, defaultValue);
}

// The flag is a temporary variable, so it starts out false in each new instance.
bool Stats::IsRemoteSettingsUpdated() const { return GetTempVarInt(kRemoteUpdatedVar, 0) != 0; }

void Stats::RemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse) {
  // Response 200 alone raises the flag, whether or not any setting changed, and later failures do
  // not lower it. It must be stored as an int, the type IsRemoteSettingsUpdated reads. The event
  // below goes out for every completion.
  if (serverResponse == 200) SetTempVar(kRemoteUpdatedVar, 1);
  Analytics::SendEvent("REMOTE_SETTINGS_UPDATED", "from_server", wasUpdatedFromServer, "settings_changed",
                       settingsChanged, "response", serverResponse);
}

}  // namespace qp

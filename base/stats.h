// The player's progress: every value the game keeps between launches (levels, coins, best
// score, skin, cup balls, mute switches, ad counters, stored dates and timers, the day count
// since the first launch), in-memory temporary variables, and typed reads of the remote
// configuration. One instance per process: the app calls Init with its store, clock and remote
// configuration once at start-up; everything else reaches it through Instance(). Every write is
// committed to the store before it returns. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

#include "engine/services/clock.h"

namespace eng {
class KeyValueStore;
class RemoteConfig;
}  // namespace eng

namespace qp {

class Stats {
 public:
  // A temporary variable: empty (monostate) or one of the boxed types.
  using TempValue = std::variant<std::monostate, int, float, bool, std::string>;

  // Creates the instance: loads the first-launch date and subscribes to the remote
  // configuration's completion. The three services must outlive the instance.
  static void Init(eng::KeyValueStore& store, eng::ClockService& clock, eng::RemoteConfig& remote);
  static bool IsInitialized() { return s_instance != nullptr; }
  static Stats& Instance();
  // Ends the instance (tests and app teardown); a later Init starts afresh as a new process would.
  static void Shutdown();

  ~Stats();
  Stats(const Stats&) = delete;
  Stats& operator=(const Stats&) = delete;

  // Persisted properties (getter / setter pairs under the property's name).
  int level() const;
  void level(int v);
  int levelDigg() const;
  void levelDigg(int v);
  int attempt() const;
  void attempt(int v);
  int bestScores() const;
  void bestScores(int v);  // stored only when above the stored best
  int coins() const;
  void coins(int v);
  int cupBalls() const;
  void cupBalls(int v);
  int skin() const;
  void skin(int v);
  int adCounter() const;
  void adCounter(int v);
  bool muteSFX() const;
  void muteSFX(bool v);
  bool muteVibro() const;
  void muteVibro(bool v);

  // The running score of the HUD, in memory only.
  int scores() const { return _scores; }
  void scores(int v) { _scores = v; }

  bool SpendCoins(int need);

  bool HasParam(const std::string& name) const;
  void SetParam(const std::string& name, int value);
  void SetParam(const std::string& name, float value);
  void SetParam(const std::string& name, const std::string& value);
  void SetParam(const std::string& name, const char* value) { SetParam(name, std::string(value)); }
  int GetParamInt(const std::string& name, int defValue) const;
  float GetParamFloat(const std::string& name, float defValue) const;
  std::string GetParamStr(const std::string& name, const std::string& defValue) const;
  int ParamIncInt(const std::string& name, int addValue);
  // Removes a key (the old form of a date is dropped this way).
  void DeleteParam(const std::string& name);

  // Dates live under "n_" + name as the decimal text of their ticks.
  void SaveDTime(const std::string& paramName, const eng::DateTime& dt);
  eng::DateTime LoadDTime(const std::string& paramName, const eng::DateTime& def);
  bool HasSavedDTime(const std::string& paramName) const;
  static bool ParseIndp(const std::string& str, eng::DateTime& dt);
  eng::DateTime TimeNow() const;

  // A timer remembers its length too: an end further ahead than that (the device clock was
  // ahead when it was set) is taken as ended, so a clock put right does not hold it for days.
  void SetTimer(const std::string& name, int seconds);
  float GetTimer(const std::string& name);
  bool HasTimer(const std::string& name);
  // Never below 0: a clock set before the first launch counts as the first day.
  int DaysFromStart() const;
  // Calendar days played one after another: the most so far (what the "days in a row" goals
  // count), and the run that goes on today. Counted at each launch and level start.
  int BestDaysInARow() const;
  int DaysInARow() const;
  void NotePlayedToday();
  eng::DateTime FirstStart() const { return _firstStart; }

  void SetTempVar(const std::string& name, TempValue v);
  bool HasTempVar(const std::string& name) const;
  TempValue GetTempVar(const std::string& name) const;
  // The default when absent or empty; a variable of another type is a programming error.
  int GetTempVarInt(const std::string& name, int default_int) const;
  float GetTempVarFloat(const std::string& name, float default_float) const;

  int GetRemoteInt(const std::string& name, int defaultValue) const;
  float GetRemoteFloat(const std::string& name, float defaultValue) const;
  bool GetRemoteBool(const std::string& name, bool defaultValue) const;
  std::string GetRemoteStr(const std::string& name, const std::string& defaultValue) const;
  bool IsRemoteSettingsUpdated() const;
  // False while the store keeps progress only in memory (the disk refuses it, or the file
  // could not be opened): the main menu tells the player once.
  bool IsProgressSaved() const;
  void RemoteSettingsCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse);

  static constexpr const char* kDatePrefix = "n_";
  static constexpr const char* kTimerPrefix = "timer_";
  static constexpr const char* kFirstStartDay = "first_start_day";
  static constexpr const char* kRemoteUpdatedVar = "remote_settings_updated";

 private:
  Stats(eng::KeyValueStore& store, eng::ClockService& clock, eng::RemoteConfig& remote);
  void Load();
  bool GetBool(const char* key) const;
  void SetBool(const char* key, bool v);

  eng::KeyValueStore& m_store;
  eng::ClockService& m_clock;
  eng::RemoteConfig& m_remote;
  std::unordered_map<std::string, TempValue> _tempVars;
  eng::DateTime _firstStart;
  int _scores = 0;
  static inline std::unique_ptr<Stats> s_instance;
};

}  // namespace qp

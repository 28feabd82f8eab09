// Dates and the game's clock. `DateTime` is a wall-clock value without a time zone, counted in
// ticks of 100 ns since 0001-01-01 00:00:00 (proleptic Gregorian): the form progress dates are
// stored in. `ClockService` is the one source of "now" for the game: the app creates it at
// start-up (start moment from the system or from --now) and the harness may shift it.
#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class DateTime {
 public:
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
  static constexpr int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;  // 9999-12-31 23:59:59.9999999

  DateTime() = default;  // 0001-01-01 00:00:00
  // The fields must form a valid date-time (years 1..9999); use TryMake for outside input.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
  static bool TryMake(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTime& out);
  // False for a tick count outside 0..kMaxTicks.
  static bool FromTicks(int64_t ticks, DateTime& out);

  int64_t Ticks() const { return m_ticks; }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  DateTime Date() const;  // the same day at 00:00:00

  // Results outside the representable range are clamped to it.
  DateTime AddSeconds(double seconds) const;
  DateTime AddDays(double days) const;
  double SecondsSince(const DateTime& earlier) const;
  double DaysSince(const DateTime& earlier) const;

  std::string ToIso() const;  // "YYYY-MM-DDTHH:MM:SS" (fraction dropped)
  // Exactly "YYYY-MM-DDTHH:MM:SS" (the --now form).
  static bool ParseIso(std::string_view text, DateTime& out);
  // Culture-independent reading of older stored dates: ISO 8601 with 'T' or a space, optional
  // seconds, fraction and zone suffix (a text without a zone is local wall-clock time; one with
  // a zone, 'Z' or an offset, is turned into this device's local time at that moment), or
  // "MM/dd/yyyy HH:mm:ss" (one-digit month, day and hour, optional seconds and AM/PM allowed).
  // Surrounding white space is allowed; anything else that does not fit is rejected.
  static bool ParseInvariant(std::string_view text, DateTime& out);

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  auto operator<=>(const DateTime&) const = default;

 private:
  explicit DateTime(int64_t ticks) : m_ticks(ticks) {}
  int64_t m_ticks = 0;
};

// Decimal text of a tick count, and its strict reading: an optional '-' and digits only, in
// 64-bit range; anything else is false.
std::string TicksToText(int64_t ticks);
bool ParseTicks(std::string_view text, int64_t& out);

class ClockService {
 public:
  using SecondsSource = std::function<double()>;

  // Starts at the system's local time, counting real seconds with the steady clock.
  ClockService();

  // Now() = start moment + real seconds elapsed since then + every Shift().
  DateTime Now() const;
  // The --now override: Now() reads `start` at this moment and runs on from there.
  void SetStart(const DateTime& start);
  // The app's real-time source (seconds, monotonic); Now() does not jump when it is replaced.
  void SetSecondsSource(SecondsSource source);
  // Moves the device clock by `seconds` (may be negative).
  void Shift(double seconds);

  static DateTime SystemLocalNow();

 private:
  double Elapsed() const;

  DateTime m_start;
  double m_sourceAtStart = 0;
  SecondsSource m_source;
};

}  // namespace eng

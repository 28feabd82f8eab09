/*
 * Converts between calendar fields, text and a single 64-bit tick count, and runs an adjustable
 * clock on top of it. Parsers walk a Cursor over the text to fill a Fields, and Build turns that
 * into a DateTime through TryMake, which checks the ranges, and UtcToLocal when the text names a
 * zone. ClockService keeps a start moment and the reading of its seconds source at that moment;
 * Now adds the difference, so the two must be set together.
 */
#include "engine/services/clock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr int64_t kTicksPerMinute = 60 * DateTime::kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
// Days from 0001-01-01 to 1970-01-01, the epoch of the civil-day conversion below.
constexpr int64_t kDaysTo1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is taken to begin in March, so January and February belong to the year before and a
  // leap day falls at the very end, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0. The fraction yields the month lengths: 1 March gives 0, 1
  // April gives (153 + 2) / 5 = 31, and 29 February gives 337 + 28 = 365.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, always 146097 days. For 1970-01-01 the era is 4 and doe is 135080: 584388
  // + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

// The inverse of DaysFromCivil, going through the same March-based year and 400-year era.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative day numbers too, so doe
  // stays within 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The correction terms take the leap days out before dividing by 365; without them the last days
  // of later years in the era would count as the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March = 0. Day 31 gives 157 / 153 = 1, which is April, and the next line
  // gives 31 - 31 + 1 = 1, the first.
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the calendar year they were moved out of.
  return {int(yoe + era * 400 + (month <= 2)), month, day};
}

Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / DateTime::kTicksPerDay - kDaysTo1970); }

// Adds in whole ticks: a double holding today's tick count (~6e17) is only exact to ~100 ticks.
int64_t AddClamped(int64_t ticks, double seconds) {
  double delta = seconds * double(DateTime::kTicksPerSecond);
  // A NaN would pass both comparisons below and reach llround, so it leaves the time unchanged.
  if (std::isnan(delta)) return ticks;
  // Huge and infinite values are settled here because llround has no usable result outside 64
  // bits. After these checks both addends are at most about 3.2e18 in size, so the sum cannot
  // overflow before it is clamped.
  if (delta >= double(DateTime::kMaxTicks)) return DateTime::kMaxTicks;
  if (delta <= -double(DateTime::kMaxTicks)) return 0;
  return std::clamp<int64_t>(ticks + std::llround(delta), 0, DateTime::kMaxTicks);
}

// Reads the fields of one date-time text left to right; every step fails on a mismatch.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}

  bool AtEnd() const { return m_pos == m_text.size(); }
  bool Peek(char c) const { return !AtEnd() && m_text[m_pos] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++m_pos;
    return true;
  }
  bool TakeAnyOf(std::string_view chars) {
    if (AtEnd() || chars.find(m_text[m_pos]) == std::string_view::npos) return false;
    ++m_pos;
    return true;
  }
  // Only the text is raised to upper case, so `word` must be passed in upper case. The position
  // moves only on a full match, which lets the caller try another word.
  bool TakeWord(std::string_view word) {  // ASCII, case-insensitive
    if (m_text.size() - m_pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = m_text[m_pos + i];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    m_pos += word.size();
    return true;
  }
  // Between minDigits and maxDigits decimal digits.
  bool Number(size_t minDigits, size_t maxDigits, int& out) {
    // Stops after maxDigits even if more digits follow; those are left for the next step to
    // reject. A failed read does not move the position back.
    size_t start = m_pos;
    out = 0;
    while (!AtEnd() && m_pos - start < maxDigits && IsDigit(m_text[m_pos])) out = out * 10 + (m_text[m_pos++] - '0');
    return m_pos - start >= minDigits;
  }
  // One or more digits of a decimal fraction, as ticks (digits past the seventh are dropped).
  bool Fraction(int64_t& ticks) {
    size_t start = m_pos;
    ticks = 0;
    int64_t scale = DateTime::kTicksPerSecond;
    while (!AtEnd() && IsDigit(m_text[m_pos])) {
      // ".25" adds 2 × 1,000,000 and 5 × 100,000, giving 2,500,000 ticks. From the eighth digit
      // on, scale is 0, so further digits are consumed without effect.
      scale /= 10;
      ticks += (m_text[m_pos++] - '0') * scale;
    }
    return m_pos > start;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  std::string_view m_text;
  size_t m_pos = 0;
};

std::string_view Trim(std::string_view text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  // A text of white space alone must stop here: substr throws when its start is npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t fraction = 0;  // ticks
  bool hasZone = false;
  int zoneMinutes = 0;  // the text's offset east of UTC
};

// The device's wall clock at a moment given in UTC ticks.
bool UtcToLocal(int64_t utcTicks, DateTime& out) {
  // Applying a zone offset can push a date near either end out of the range.
  if (utcTicks < 0 || utcTicks > DateTime::kMaxTicks) return false;
  const int64_t unixTicks = utcTicks - kDaysTo1970 * DateTime::kTicksPerDay;
  int64_t seconds = unixTicks / DateTime::kTicksPerSecond;
  int64_t fraction = unixTicks % DateTime::kTicksPerSecond;
  // Division rounds towards zero, so moments before 1970 need a borrow: -1 tick becomes second -1
  // plus 9,999,999 ticks.
  if (fraction < 0) {
    fraction += DateTime::kTicksPerSecond;
    --seconds;
  }
  const std::time_t t = std::time_t(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return false;
  DateTime whole;
  // tm_sec may be 60 for a leap second, which TryMake would reject; it is read as 59.
  if (!DateTime::TryMake(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59), 0, whole))
    return false;
  return DateTime::FromTicks(whole.Ticks() + fraction, out);
}

bool Build(const Fields& f, DateTime& out) {
  DateTime whole;
  if (!DateTime::TryMake(f.year, f.month, f.day, f.hour, f.minute, f.second, 0, whole)) return false;
  // The fraction is added separately because TryMake takes only whole milliseconds and would lose
  // the finer ticks. An offset is then subtracted to reach UTC: 12:00 at +02:00 has zoneMinutes
  // 120 and denotes 10:00 UTC.
  const int64_t ticks = whole.Ticks() + f.fraction;
  // A text that names its zone denotes a moment: it reads as this device's wall clock then.
  if (f.hasZone) return UtcToLocal(ticks - int64_t(f.zoneMinutes) * kTicksPerMinute, out);
  return DateTime::FromTicks(ticks, out);
}

// HH:MM[:SS[.fff]] after the date; `hourDigits` is 1 for the invariant form.
bool ParseTime(Cursor& c, size_t hourDigits, Fields& f) {
  if (!c.Number(hourDigits, 2, f.hour) || !c.Take(':') || !c.Number(2, 2, f.minute)) return false;
  // Seconds may be left out, but once their colon is there they need two digits, and a fraction
  // mark needs at least one digit after it.
  if (!c.Take(':')) return true;
  if (!c.Number(2, 2, f.second)) return false;
  if (c.TakeAnyOf(".,")) return c.Fraction(f.fraction);
  return true;
}

bool ParseIsoForm(Cursor& c, Fields& f) {
  // Only the shape is checked here; impossible values such as month 13 are caught by TryMake when
  // Build runs.
  if (!c.Number(4, 4, f.year) || !c.Take('-') || !c.Number(2, 2, f.month) || !c.Take('-') || !c.Number(2, 2, f.day))
    return false;
  if (c.AtEnd()) return true;
  if (!c.TakeAnyOf("T ") || !ParseTime(c, 2, f)) return false;
  if (c.Take('Z')) {
    f.hasZone = true;
    return c.AtEnd();
  }
  // TakeAnyOf does not tell which character it took, so the sign is looked at first.
  const bool east = c.Peek('+');
  if (c.TakeAnyOf("+-")) {
    int zoneHours = 0, zoneMinutes = 0;
    if (!c.Number(2, 2, zoneHours) || zoneHours > 14) return false;
    bool colon = c.Take(':');
    // Accepts "+02", "+0200" and "+02:00"; after a colon the minutes are required.
    if (colon || !c.AtEnd()) {
      if (!c.Number(2, 2, zoneMinutes) || zoneMinutes > 59) return false;
    }
    f.hasZone = true;
    // The sign covers hours and minutes together: "-05:30" gives -330.
    f.zoneMinutes = (east ? 1 : -1) * (zoneHours * 60 + zoneMinutes);
  }
  return c.AtEnd();
}

bool ParseInvariantForm(Cursor& c, Fields& f) {
  if (!c.Number(1, 2, f.month) || !c.Take('/') || !c.Number(1, 2, f.day) || !c.Take('/') || !c.Number(4, 4, f.year))
    return false;
  if (c.AtEnd()) return true;
  if (!c.Take(' ') || !ParseTime(c, 1, f)) return false;
  if (c.Take(' ')) {
    bool pm = c.TakeWord("PM");
    if (!pm && !c.TakeWord("AM")) return false;
    // An hour with AM or PM must be 1..12; without the suffix the 24-hour range applies in
    // TryMake.
    if (f.hour < 1 || f.hour > 12) return false;
    // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    f.hour = f.hour % 12 + (pm ? 12 : 0);
  }
  return c.AtEnd();
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  ENG_ASSERT(TryMake(year, month, day, hour, minute, second, millisecond, *this),
             "pass a valid date-time (years 1..9999); use DateTime::TryMake for outside input");
}

bool DateTime::TryMake(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTime& out) {
  // The month is tested before DaysInMonth is asked, and `out` keeps its old value on every
  // failure.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  // Shifts the epoch from 1970 to year 1: 0001-01-01 is day -719162 there and becomes 0.
  int64_t days = DaysFromCivil(year, month, day) + kDaysTo1970;
  out.m_ticks = days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute + second * kTicksPerSecond +
                millisecond * kTicksPerMillisecond;
  return true;
}

bool DateTime::FromTicks(int64_t ticks, DateTime& out) {
  if (ticks < 0 || ticks > kMaxTicks) return false;
  out.m_ticks = ticks;
  return true;
}

int DateTime::Year() const { return CivilOf(m_ticks).year; }
int DateTime::Month() const { return CivilOf(m_ticks).month; }
int DateTime::Day() const { return CivilOf(m_ticks).day; }
// Each time field is cut out by the remainder of the next larger unit, then divided by its own,
// which works because ticks are never negative.
int DateTime::Hour() const { return int(m_ticks % kTicksPerDay / kTicksPerHour); }
int DateTime::Minute() const { return int(m_ticks % kTicksPerHour / kTicksPerMinute); }
int DateTime::Second() const { return int(m_ticks % kTicksPerMinute / kTicksPerSecond); }
int DateTime::Millisecond() const { return int(m_ticks % kTicksPerSecond / kTicksPerMillisecond); }
DateTime DateTime::Date() const { return DateTime(m_ticks - m_ticks % kTicksPerDay); }

DateTime DateTime::AddSeconds(double seconds) const { return DateTime(AddClamped(m_ticks, seconds)); }

DateTime DateTime::AddDays(double days) const { return AddSeconds(days * 86'400.0); }

double DateTime::SecondsSince(const DateTime& earlier) const {
  // Subtracting as integers first keeps the difference exact; two tick counts turned into doubles
  // would already be rounded.
  return double(m_ticks - earlier.m_ticks) / double(kTicksPerSecond);
}

double DateTime::DaysSince(const DateTime& earlier) const {
  return double(m_ticks - earlier.m_ticks) / double(kTicksPerDay);
}

std::string DateTime::ToIso() const {
  Civil civil = CivilOf(m_ticks);
  char text[64];  // roomy enough that the compiler can prove no truncation
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", civil.year, civil.month, civil.day, Hour(),
                Minute(), Second());
  return text;
}

bool DateTime::ParseIso(std::string_view text, DateTime& out) {
  // Unlike ParseInvariant, this takes no surrounding space, zone or fraction, and leaves `out`
  // alone on failure.
  Cursor c(text);
  Fields f;
  bool ok = c.Number(4, 4, f.year) && c.Take('-') && c.Number(2, 2, f.month) && c.Take('-') && c.Number(2, 2, f.day) &&
            c.Take('T') && c.Number(2, 2, f.hour) && c.Take(':') && c.Number(2, 2, f.minute) && c.Take(':') &&
            c.Number(2, 2, f.second) && c.AtEnd();
  return ok && Build(f, out);
}

bool DateTime::ParseInvariant(std::string_view text, DateTime& out) {
  text = Trim(text);
  Fields iso;
  Cursor isoCursor(text);
  // A text with the ISO shape but impossible values fails at once; the second form is tried only
  // when the shape differs. Each attempt has its own cursor and fields, since a failed one leaves
  // them half filled.
  if (ParseIsoForm(isoCursor, iso)) return Build(iso, out);
  Fields invariant;
  Cursor invariantCursor(text);
  if (ParseInvariantForm(invariantCursor, invariant)) return Build(invariant, out);
  return false;
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; 0 also makes every day number too large.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TicksToText(int64_t ticks) { return std::to_string(ticks); }

bool ParseTicks(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character that does not fit, so "12x" is caught only by
  // comparing the end. It takes no leading space or '+'.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// m_start must be set before the call, which uses it as the current time while no source exists
// yet.
ClockService::ClockService() : m_start(SystemLocalNow()) { SetSecondsSource(nullptr); }

// Computed afresh from the start moment on each call, so rounding does not build up.
DateTime ClockService::Now() const { return m_start.AddSeconds(Elapsed()); }

void ClockService::SetStart(const DateTime& start) {
  m_start = start;
  m_sourceAtStart = m_source();
}

void ClockService::SetSecondsSource(SecondsSource source) {
  if (!source) {
    source = [] {
      using namespace std::chrono;
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
  }
  // The time is read from the old source before it is replaced; SetStart then takes the new
  // source's reading as its zero. Sources with unrelated origins can therefore follow each other
  // without a jump.
  DateTime now = m_source ? Now() : m_start;
  m_source = std::move(source);
  SetStart(now);
}

// Only the start moment moves, so shifts add up and the elapsed time goes on undisturbed. SetStart
// discards earlier shifts.
void ClockService::Shift(double seconds) { m_start = m_start.AddSeconds(seconds); }

double ClockService::Elapsed() const { return m_source() - m_sourceAtStart; }

DateTime ClockService::SystemLocalNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Before 1970 the remainder is negative; it is raised to 0 below so that TryMake accepts it.
  int milliseconds = int(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  DateTime result;
  if (!DateTime::TryMake(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59), std::max(milliseconds, 0), result)) {
    LogWarning("clock", "the system clock is outside years 1..9999; using 2000-01-01");
    result = DateTime(2000, 1, 1);
  }
  return result;
}

}  // namespace eng

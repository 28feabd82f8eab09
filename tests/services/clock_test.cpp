// Dates in tick form, their text forms, and the clock service's notion of "now".
#include "engine/services/clock.h"

#include <gtest/gtest.h>

#include "services/local_zone.h"

namespace eng {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// DateTime. The ISO text stops at whole seconds; the remainder is printed beside it so that two
// values differing only by a fraction look different in a failure. For 12:34:56.789 the remainder
// is 7890000 ticks.
void PrintTo(const DateTime& value, std::ostream* out) {
  *out << value.ToIso() << " +" << value.Ticks() % DateTime::kTicksPerSecond << " ticks";
}
}  // namespace eng

namespace {

using eng::DateTime;

// One instant in three forms that must agree: calendar fields, ticks and ISO text. The text has no
// place for the millisecond field, so only the first two carry it.
struct KnownDate {
  int year, month, day, hour, minute, second, millisecond;
  int64_t ticks;
  const char* iso;
};

// Tick values as .NET-style DateTime counts them (100 ns since 0001-01-01, proleptic Gregorian).
const KnownDate kKnownDates[] = {
    {1, 1, 1, 0, 0, 0, 0, 0, "0001-01-01T00:00:00"},
    {1900, 3, 1, 0, 0, 0, 0, 599317056000000000, "1900-03-01T00:00:00"},
    {1970, 1, 1, 0, 0, 0, 0, 621355968000000000, "1970-01-01T00:00:00"},
    {2000, 2, 29, 12, 34, 56, 789, 630874244967890000, "2000-02-29T12:34:56"},
    {2023, 3, 1, 0, 0, 0, 0, 638132256000000000, "2023-03-01T00:00:00"},
    {2024, 1, 1, 0, 0, 0, 0, 638396640000000000, "2024-01-01T00:00:00"},
    {2024, 2, 29, 23, 59, 59, 0, 638448479990000000, "2024-02-29T23:59:59"},
    {9999, 12, 31, 23, 59, 59, 0, 3155378975990000000, "9999-12-31T23:59:59"},
};

TEST(DateTimeTest, KnownTickValuesConvertBothWays) {
  for (const KnownDate& k : kKnownDates) {
    SCOPED_TRACE(k.iso);
    DateTime made(k.year, k.month, k.day, k.hour, k.minute, k.second, k.millisecond);
    EXPECT_EQ(made.Ticks(), k.ticks);
    DateTime fromTicks;
    ASSERT_TRUE(DateTime::FromTicks(k.ticks, fromTicks));
    EXPECT_EQ(fromTicks.Year(), k.year);
    EXPECT_EQ(fromTicks.Month(), k.month);
    EXPECT_EQ(fromTicks.Day(), k.day);
    EXPECT_EQ(fromTicks.Hour(), k.hour);
    EXPECT_EQ(fromTicks.Minute(), k.minute);
    EXPECT_EQ(fromTicks.Second(), k.second);
    EXPECT_EQ(fromTicks.Millisecond(), k.millisecond);
    EXPECT_EQ(fromTicks.ToIso(), k.iso);
    DateTime parsed;
    ASSERT_TRUE(DateTime::ParseIso(k.iso, parsed));
    // Parsing the ISO text gives back the instant without its milliseconds. In the 2000-02-29 row,
    // 789 ms is 7890000 ticks, so 630874244960000000 is expected instead of 630874244967890000.
    EXPECT_EQ(parsed.Ticks(), k.ticks - k.millisecond * DateTime::kTicksPerMillisecond);
    std::string text = eng::TicksToText(k.ticks);
    // Starts at a value that no row of the table holds, so a parser that returns true without
    // writing its output is caught.
    int64_t back = -1;
    ASSERT_TRUE(eng::ParseTicks(text, back));
    EXPECT_EQ(back, k.ticks);
  }
  DateTime outside;
  // Both ends of the range are probed one tick outside, and the upper end also exactly on it:
  // kMaxTicks is itself a valid date, the last one.
  EXPECT_FALSE(DateTime::FromTicks(-1, outside));
  EXPECT_FALSE(DateTime::FromTicks(DateTime::kMaxTicks + 1, outside));
  EXPECT_TRUE(DateTime::FromTicks(DateTime::kMaxTicks, outside));
  EXPECT_EQ(outside.ToIso(), "9999-12-31T23:59:59");
}

TEST(DateTimeTest, LeapYearsAndMonthLengths) {
  struct {
    int year;
    bool leap;
  } years[] = {{1600, true}, {1700, false}, {1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
  // The century years matter most here: 1700, 1900 and 2100 divide by 4 but are not leap years,
  // while 1600 and 2000 divide by 400 and are. Four calls are held to the same answer, so the
  // month table, the validation and the day arithmetic cannot drift apart.
  for (auto& y : years) {
    SCOPED_TRACE(y.year);
    EXPECT_EQ(DateTime::IsLeapYear(y.year), y.leap);
    EXPECT_EQ(DateTime::DaysInMonth(y.year, 2), y.leap ? 29 : 28);
    DateTime probe;
    EXPECT_EQ(DateTime::TryMake(y.year, 2, 29, 0, 0, 0, 0, probe), y.leap);
    // The day after Feb 28 is Feb 29 only in a leap year.
    DateTime next = DateTime(y.year, 2, 28).AddDays(1);
    EXPECT_EQ(next.Month(), y.leap ? 2 : 3);
    EXPECT_EQ(next.Day(), y.leap ? 29 : 1);
  }
  EXPECT_EQ(DateTime::DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DateTime::DaysInMonth(2023, 12), 31);
}

TEST(DateTimeTest, ArithmeticDateAndDayCounts) {
  DateTime newYearsEve(2024, 12, 31, 23, 59, 59);
  EXPECT_EQ(newYearsEve.AddSeconds(1).ToIso(), "2025-01-01T00:00:00");
  // 86400 seconds is exactly one day, so a negative amount has to step the date back and leave the
  // time of day as it was.
  EXPECT_EQ(newYearsEve.AddSeconds(-86400).ToIso(), "2024-12-30T23:59:59");
  EXPECT_EQ(newYearsEve.Date().ToIso(), "2024-12-31T00:00:00");
  EXPECT_DOUBLE_EQ(DateTime(2024, 1, 1, 0, 4).SecondsSince(DateTime(2024, 1, 1)), 240.0);
  EXPECT_DOUBLE_EQ(DateTime(2024, 1, 1).SecondsSince(DateTime(2024, 1, 1, 0, 4)), -240.0);
  // A first launch at midnight and the next calendar day at 00:01: one whole day.
  DateTime firstDay(2024, 3, 10);
  // The cast drops the fraction, so the count rises only when a full 24 hours have passed: a day
  // and a minute gives 1, and one second short of a day gives 0. It matches calendar days here
  // because firstDay is at midnight.
  EXPECT_EQ(int(DateTime(2024, 3, 11, 0, 1).DaysSince(firstDay)), 1);
  EXPECT_EQ(int(DateTime(2024, 3, 10, 23, 59, 59).DaysSince(firstDay)), 0);
  // 365 although 2024 is a leap year, since its February 29 lies before the starting date.
  EXPECT_EQ(int(DateTime(2025, 3, 10).DaysSince(firstDay)), 365);
  // Results past either end of the range stay at that end.
  EXPECT_EQ(DateTime(9999, 12, 31).AddDays(10).Ticks(), DateTime::kMaxTicks);
  EXPECT_EQ(DateTime(1, 1, 2).AddDays(-10).Ticks(), 0);
  EXPECT_LT(DateTime(2024, 1, 1), DateTime(2024, 1, 1, 0, 0, 0, 1));
}

// One input for the lenient parser with its outcome. The fraction is kept apart in ticks because
// ParseIso, which builds the expected value from iso, takes whole seconds only.
struct ParseCase {
  const char* text;
  const char* iso;         // expected result, or nullptr when the text must be rejected
  int64_t extraTicks = 0;  // the fraction below one second
};

// A few rows worked through: 08:09:10 at +03:00 is three hours earlier in UTC, 05:09:10, while
// 08:09:10.25 at -0530 is later, 13:39:10 plus 2500000 ticks. Fraction digits past the seventh are
// cut off, as a tick is the seventh decimal of a second. With AM and PM, 12:30 AM is 00:30 and
// 12:30 PM stays 12:30.
const ParseCase kInvariantCases[] = {
    {"2024-01-01T00:00:00", "2024-01-01T00:00:00"},
    {"2024-01-01 13:45:10", "2024-01-01T13:45:10"},
    {"2024-01-01T13:45", "2024-01-01T13:45:00"},
    {"2024-01-01", "2024-01-01T00:00:00"},
    {"2024-06-30T08:09:10.5", "2024-06-30T08:09:10", 5'000'000},
    {"2024-06-30T08:09:10.1234567", "2024-06-30T08:09:10", 1'234'567},
    {"2024-06-30T08:09:10.123456789", "2024-06-30T08:09:10", 1'234'567},
    {"2024-06-30T08:09:10Z", "2024-06-30T08:09:10"},
    // A named zone is turned into local time (the test runs in UTC).
    {"2024-06-30T08:09:10+03:00", "2024-06-30T05:09:10"},
    {"2024-06-30T08:09:10.25-0530", "2024-06-30T13:39:10", 2'500'000},
    {"2024-06-30T08:09:10+02", "2024-06-30T06:09:10"},
    {"2024-01-01T01:00:00+02:00", "2023-12-31T23:00:00"},
    {"  2024-06-30T08:09:10\n", "2024-06-30T08:09:10"},
    {"06/30/2024 08:09:10", "2024-06-30T08:09:10"},
    {"6/3/2024 8:09:10", "2024-06-03T08:09:10"},
    {"02/29/2024 23:59:59", "2024-02-29T23:59:59"},
    {"12/31/1999", "1999-12-31T00:00:00"},
    {"1/2/2024 12:30:00 AM", "2024-01-02T00:30:00"},
    {"1/2/2024 12:30:00 PM", "2024-01-02T12:30:00"},
    {"1/2/2024 1:05:00 pm", "2024-01-02T13:05:00"},
    {"", nullptr},
    {"   ", nullptr},
    {"garbage", nullptr},
    {"638396640000000000", nullptr},  // tick text is not a date text
    {"2024-13-01T00:00:00", nullptr},
    {"2023-02-29T00:00:00", nullptr},
    {"2024-04-31", nullptr},
    {"2024-01-01T24:00:00", nullptr},
    {"2024-01-01T23:60:00", nullptr},
    {"2024-01-01T23:59:60", nullptr},
    {"0000-01-01T00:00:00", nullptr},
    {"2024-01-01T00:00:00x", nullptr},
    {"2024-01-01T00:00:00 Z", nullptr},
    {"2024-01-01T00:00:00+25:00", nullptr},
    {"2024-01-01T", nullptr},
    {"2024-1-01", nullptr},
    {"2024-01-01T00:00:00.", nullptr},
    {"13/01/2024 00:00:00", nullptr},  // day-first is not the invariant form
    {"02/30/2024", nullptr},
    {"1/2/2024 13:00:00 PM", nullptr},
    {"1/2/24 10:00:00", nullptr},
    {"01/02/2024 10:00:00 junk", nullptr},
};

TEST(DateTimeTest, InvariantParserAcceptsOlderFormsAndRejectsTheRest) {
  // Has to be set up before the first parse: texts with an offset are converted to local time, so
  // the expected values hold only while the local zone is UTC.
  qptest::LocalZone utc("UTC0");
  for (const ParseCase& c : kInvariantCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // A date that no row uses, so that a parser which writes to its output before rejecting the
    // text is noticed.
    DateTime parsed(1999, 9, 9);
    bool ok = DateTime::ParseInvariant(c.text, parsed);
    // An assertion and not an expectation, because the code below passes c.iso to ParseIso, and
    // that pointer is null for a text wrongly accepted.
    ASSERT_EQ(ok, c.iso != nullptr);
    if (!ok) {
      EXPECT_EQ(parsed, DateTime(1999, 9, 9)) << "a rejected text must leave the output alone";
      continue;
    }
    DateTime expected;
    ASSERT_TRUE(DateTime::ParseIso(c.iso, expected));
    EXPECT_EQ(parsed.Ticks(), expected.Ticks() + c.extraTicks);
  }
}

TEST(DateTimeTest, IsoParserTakesOnlyTheExactCommandLineForm) {
  // Apart from February 30, these are forms that ParseInvariant takes: a space for the T, missing
  // seconds or time, a zone, a fraction, leading blanks. The list pins the difference between the
  // two parsers, so loosening ParseIso to share code with the other would fail here.
  const char* rejected[] = {
      "2024-01-01 00:00:00",   "2024-01-01",           "2024-01-01T00:00",   "2024-01-01T00:00:00Z",
      "2024-01-01T00:00:00.5", " 2024-01-01T00:00:00", "2024-02-30T00:00:00"};
  for (const char* text : rejected) {
    DateTime out;
    EXPECT_FALSE(DateTime::ParseIso(text, out)) << text;
  }
}

TEST(DateTimeTest, TickTextIsReadStrictly) {
  // The largest signed 64-bit value is read and the next one is refused, not wrapped. Negative
  // text such as -5 is read too: the date range is not checked at this stage but in
  // DateTime::FromTicks, which refuses negative ticks.
  struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"638396640000000000", true, 638396640000000000},
      {"0", true, 0},
      {"-5", true, -5},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"+1", false, 0},
      {"12a", false, 0},
      {"1e5", false, 0},
      {"0x10", false, 0},
      {"1.0", false, 0},
      {"-", false, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The 77 has to survive each refused text, which shows that a failed parse leaves the output
    // untouched.
    int64_t value = 77;
    EXPECT_EQ(eng::ParseTicks(c.text, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 77);
  }
}

TEST(ClockServiceTest, NowRunsWithTheSecondsSourceAndShifts) {
  // Captured by reference below, so the test moves time by changing this variable. It starts at
  // 1000, not 0, to show that only the seconds passed since SetStart count and not the source's
  // own reading.
  double fakeSeconds = 1000.0;
  eng::ClockService clock;
  clock.SetSecondsSource([&] { return fakeSeconds; });
  clock.SetStart(DateTime(2024, 5, 1, 23, 59));
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 1, 23, 59));
  fakeSeconds += 90.5;
  // 23:59:00 plus 90.5 seconds crosses midnight and ends at 00:00:30.500, so the half second must
  // be kept as well.
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 2, 0, 0, 30, 500));
  clock.Shift(86400);
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 3, 0, 0, 30, 500));
  // Shifts add up: one day forward and then two back leave the clock a day behind the unshifted
  // time, from May 3 to May 1.
  clock.Shift(-2 * 86400);
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 1, 0, 0, 30, 500));

  // Replacing the source (say, with the frame clock starting at 0) does not move "now".
  double frameSeconds = 0;
  // The reading drops from 1090.5 to 0 at the swap. The clock must carry over the time already
  // passed and the shifts, then measure from the new source's current value, or "now" would jump
  // back by those seconds.
  clock.SetSecondsSource([&] { return frameSeconds; });
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 1, 0, 0, 30, 500));
  // Ten seconds on the new source move the time from 30.5 to 40.5 seconds, so the replacement is
  // really being read.
  frameSeconds = 10;
  EXPECT_EQ(clock.Now(), DateTime(2024, 5, 1, 0, 0, 40, 500));
}

TEST(ClockServiceTest, DefaultStartIsTheSystemLocalTime) {
  eng::ClockService clock;
  DateTime system = eng::ClockService::SystemLocalNow();
  // The two readings are taken one after the other, so they are compared with a tolerance of five
  // seconds in either direction instead of for equality.
  EXPECT_LT(std::abs(clock.Now().SecondsSince(system)), 5.0);
  // The comparison above would also pass if both readings were wrong in the same way, for example
  // both at year 1; the year bound rules that out.
  EXPECT_GE(system.Year(), 2020);
}

}  // namespace

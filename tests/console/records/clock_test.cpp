// The time of day: the fixed clock of --clock, its text form, and the time value.
#include "console/services/clock.h"
#include "console/records/run_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/console_fixture.h"

namespace velk {
namespace {

// Checks reading a clock text into a TimeOfDay, turning a TimeOfDay into a float of seconds since
// midnight, and reading the time while a run is set up. In the parse table an empty optional marks
// a text that must be refused. The last two tests use the console fixture, one with a fixed clock
// in the run settings and one without.
struct ClockCase {
  const char* text;
  std::optional<TimeOfDay> time;
};

class ParseClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ParseClockTest, TakesExactlyHoursMinutesSecondsAndPerhapsHundredths) {
  std::optional<TimeOfDay> got = ParseClock(GetParam().text);
  // ASSERT stops here on a mismatch, so the fields below are never read from an empty optional.
  ASSERT_EQ(got.has_value(), GetParam().time.has_value());
  if (!got) return;
  EXPECT_EQ(got->hours, GetParam().time->hours);
  EXPECT_EQ(got->minutes, GetParam().time->minutes);
  EXPECT_EQ(got->seconds, GetParam().time->seconds);
  EXPECT_EQ(got->hundredths, GetParam().time->hundredths);
}

// Every field needs exactly two digits. Only the hundredths may be left out, and then they are 0,
// but a lone digit after the point is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseClockTest,
    ::testing::Values(
        ClockCase{"12:34:56.78", TimeOfDay{12, 34, 56, 78}},
        ClockCase{"00:00:00.00", TimeOfDay{0, 0, 0, 0}},
        ClockCase{"23:59:59.99", TimeOfDay{23, 59, 59, 99}}, ClockCase{"24:00:00.00", std::nullopt},
        ClockCase{"12:60:00.00", std::nullopt}, ClockCase{"12:00:60.00", std::nullopt},
        ClockCase{"1:00:00.00", std::nullopt}, ClockCase{"12:00:00", TimeOfDay{12, 0, 0, 0}},
        ClockCase{"12:00:0a", std::nullopt}, ClockCase{"12:00:00.0", std::nullopt},
        ClockCase{"12:00:00.000", std::nullopt}, ClockCase{"12-00-00.00", std::nullopt},
        ClockCase{"12:00:00.a0", std::nullopt}, ClockCase{"+1:00:00.00", std::nullopt},
        ClockCase{"", std::nullopt}));

TEST(TimeValue, AddsTheHundredthsInSinglePrecision) {
  EXPECT_EQ(TimeValue({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(TimeValue({0, 0, 1, 50}), 1.5f);
  EXPECT_EQ(TimeValue({12, 0, 0, 0}), 43200.0f);
  // 86399 + 0.99 rounds to the float step of 1/128 there.
  EXPECT_EQ(TimeValue({23, 59, 59, 99}), 86399.9921875f);
  // The comparison is exact: 10 hundredths must give the very float that 0.1f is.
  EXPECT_EQ(TimeValue({0, 0, 0, 10}), 0.1f);
}

using ClockTest = ConsoleTest;

TEST_F(ClockTest, TheFixedClockGivesItsTimeAtEveryReading) {
  RunSettings settings;
  settings.clock = TimeOfDay{7, 8, 9, 10};
  Start("", settings);
  // Repeated readings show that the fixed clock does not move on.
  for (int reading = 0; reading < 3; ++reading) {
    TimeOfDay time = ReadTimeOfDay();
    EXPECT_EQ(time.hours, 7);
    EXPECT_EQ(time.minutes, 8);
    EXPECT_EQ(time.seconds, 9);
    EXPECT_EQ(time.hundredths, 10);
  }
}

TEST_F(ClockTest, TheHostClockGivesATimeOfDay) {
  TimeOfDay time = ReadTimeOfDay();
  EXPECT_GE(time.hours, 0);
  EXPECT_LE(time.hours, 23);
  EXPECT_LE(time.minutes, 59);
  // 60 is allowed because a host clock may report a leap second, though ParseClock refuses it.
  EXPECT_LE(time.seconds, 60);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LE(time.hundredths, 99);
}

}  // namespace
}  // namespace velk

/*
 * Checks the date text and the seconds since midnight formed from the platform's local time, using
 * a fake platform whose clock can be set or made to fail. The clock's fields are given as year,
 * month, day, hour, minute, second and hundredth.
 */
#include "text/clock_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fake_platform.h"

namespace nightjob {
namespace {

using testing::FakePlatform;

TEST(DateText, MonthDayAndFourDigitYear) {
  struct Case {
    LocalTime now;
    const char* text;
  } cases[] = {
      {{1996, 2, 19, 12, 0, 0, 0}, "02-19-1996"}, {{1999, 12, 31, 23, 59, 59, 99}, "12-31-1999"},
      {{2000, 1, 1, 0, 0, 0, 0}, "01-01-2000"},   {{2024, 7, 4, 8, 30, 0, 0}, "07-04-2024"},
      {{2099, 10, 9, 0, 0, 0, 0}, "10-09-2099"},  {{1900, 3, 1, 0, 0, 0, 0}, "03-01-1900"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.setLocalTime(c.now);
    EXPECT_EQ(dateText(platform), c.text);
    // A second reading could fall after midnight and mix parts of two dates.
    EXPECT_EQ(platform.clockReadings(), 1) << "one reading per date text";
  }
}

// The two times lie a hundredth of a second apart across midnight, so a kept reading would show
// the old date.
TEST(DateText, ReadsTheClockAnewEachTime) {
  FakePlatform platform;
  platform.setLocalTime({1996, 2, 19, 23, 59, 59, 99});
  EXPECT_EQ(dateText(platform), "02-19-1996");
  platform.setLocalTime({1996, 2, 20, 0, 0, 0, 0});
  EXPECT_EQ(dateText(platform), "02-20-1996");
}

// Floats just below 86400 lie 1/128 apart, so 86399.99 becomes 86399.9921875 and stays under a
// full day.
TEST(TimeOfDay, SecondsSinceMidnightToTheHundredth) {
  struct Case {
    LocalTime now;
    float seconds;
  } cases[] = {
      {{1996, 2, 19, 0, 0, 0, 0}, 0},
      {{1996, 2, 19, 0, 0, 0, 1}, 0.01f},
      {{1996, 2, 19, 12, 0, 0, 0}, 43200},
      {{1996, 2, 19, 1, 2, 3, 45}, 3723.45f},
      {{1996, 2, 19, 23, 59, 59, 99}, 86399.9921875f},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.setLocalTime(c.now);
    EXPECT_EQ(timeOfDay(platform), c.seconds);
  }
}

TEST(Clock, ThatFailsAfterStartUpIsAFailureNamingTheClock) {
  // Never the date or the time of a zeroed reading.
  FakePlatform platform;
  platform.failClock(EOVERFLOW);
  // The unary plus turns both lambdas into plain function pointers of one type, which the list
  // needs.
  for (auto read : {+[](Platform& p) { (void)dateText(p); }, +[](Platform& p) { (void)timeOfDay(p); }}) {
    try {
      read(platform);
      ADD_FAILURE() << "the reading completed";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), FailureNumber::DeviceUnavailable);
      EXPECT_EQ(failure.detail().name, "clock");
      EXPECT_EQ(failure.detail().reason, "Value too large for defined data type");
    }
  }
}

}  // namespace
}  // namespace nightjob

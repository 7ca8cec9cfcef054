/*
 * Pins the calendar arithmetic: a month table built from today's date, day numbers summed from it,
 * and the judgement of a stored last-on field. The table depends on today alone, so a date in
 * another year is counted with today's February. A day number is the year times 365, plus the
 * month lengths through the date's own month, plus the day.
 */
#include "run/calendar.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace nightjob {
namespace {

float dayOf(std::string_view today, std::string_view date) {
  MonthTable months = monthTableFor(today);
  std::string text(date);
  return dayNumber(months, std::stof(text.substr(0, 2)), std::stof(text.substr(3, 2)), std::stof(text.substr(6)));
}

// 1900 gets 29 because the last two digits decide, and 00 divides by four.
TEST(MonthTable, FebruaryFollowsTheTwoDigitYear) {
  struct Case {
    const char* today;
    float february;
  } cases[] = {{"02-19-1996", 29}, {"01-01-2000", 29}, {"06-30-2024", 29},
               {"03-01-1997", 28}, {"12-31-2023", 28}, {"07-04-1900", 29}};
  for (const Case& c : cases) {
    MonthTable months = monthTableFor(c.today);
    EXPECT_EQ(months.days[2], c.february) << c.today;
    EXPECT_EQ(months.days[1], 31);
    EXPECT_EQ(months.days[4], 30);
    EXPECT_EQ(months.days[11], 30);
    EXPECT_EQ(months.days[12], 31);
  }
}

// 1996 * 365 is 728540; 31 + 29 for the months and 19 for the day make 728619. Adding the whole
// own month lets two dates share a number: 01-31-1997 adds 31 + 31 and 02-03-1997 adds 59 + 3,
// both 62.
TEST(DayNumber, CountsTheDatesOwnMonthInTheSum) {
  EXPECT_EQ(dayOf("02-19-1996", "02-19-1996"), 728619);
  EXPECT_EQ(dayOf("02-19-1996", "01-15-1995"), 728221);
  EXPECT_EQ(dayOf("02-19-1997", "01-31-1997"), 728967);
  EXPECT_EQ(dayOf("02-19-1997", "02-03-1997"), 728967);
  EXPECT_EQ(dayOf("02-19-1996", "01-31-1996"), 728602);
  EXPECT_EQ(dayOf("02-19-1996", "02-02-1996"), 728602);
}

TEST(MonthSum, CoversTheWholeMonthsUpToTheBound) {
  MonthTable months = monthTableFor("02-19-1996");
  EXPECT_EQ(monthSum(months, 0.5f), 0);
  EXPECT_EQ(monthSum(months, 1), 31);
  EXPECT_EQ(monthSum(months, 2), 60);
  EXPECT_EQ(monthSum(months, 3.5f), 91);
  EXPECT_EQ(monthSum(months, 12), 366);
}

TEST(LastOnEvaluation, CorrectsMonthAndDayAndJudgesTheYear) {
  MonthTable months = monthTableFor("02-19-1996");
  auto evaluate = [&](const std::string& field) {
    return lastOnEvaluation(months, std::span(field.data(), field.size()));
  };
  // Months 13 and 00 count as January, days 00 and 45 as the 1st, yet day 31 stands even in
  // February. Seen from 1996, 1993 passes and 1992 is too old; a blank year adds nothing.
  struct Case {
    std::string lastOn;
    bool tooOld;
    float expected;  // the day number, with the day corrected
  } cases[] = {
      {"01-15-1995", false, 728221},
      {"13-05-1999", false, 5 + 31 + 1999 * 365.0f},
      {"00-05-1999", false, 5 + 31 + 1999 * 365.0f},
      {"01/05/1999", false, 5 + 31 + 1999 * 365.0f},
      {"02-31-1999", false, 31 + 60 + 1999 * 365.0f},
      {"02-00-1999", false, 1 + 60 + 1999 * 365.0f},
      {"02-45-1999", false, 1 + 60 + 1999 * 365.0f},
      {"12-31-1993", false, 31 + 366 + 1993 * 365.0f},
      {"01-15-1992", true, 15 + 31 + 1992 * 365.0f},
      {"01-15-    ", true, 15 + 31},
      {std::string(10, ' '), true, 1 + 31},
      {std::string(10, '\0'), true, 1 + 31},
  };
  for (const Case& c : cases) {
    LastOnVerdict verdict = evaluate(c.lastOn);
    EXPECT_EQ(verdict.tooOld, c.tooOld) << c.lastOn;
    EXPECT_EQ(verdict.dayNumber, c.expected) << c.lastOn;
  }
}

// 9E99 fits the four year characters but reads as an exponent, far beyond a float's range.
TEST(LastOnEvaluation, AHugeYearOverflows) {
  MonthTable months = monthTableFor("02-19-1996");
  std::string field = "01-01-9E99";
  try {
    lastOnEvaluation(months, std::span(field.data(), field.size()));
    FAIL() << "no failure";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::Overflow);
  }
}

}  // namespace
}  // namespace nightjob

/*
 * Turns date texts into single-precision day numbers: the day plus a sum of month lengths plus 365
 * per year. monthTableBuild fills state.months and todaysDayNumber reads that table, so it has to
 * run afterwards. Stored lastOn fields go through lastOnEvaluation, which replaces a month or day
 * out of range before computing and marks years before 1993 as too old.
 */
#include "run/calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/clock_text.h"
#include "text/leading_number.h"
#include "text/texts.h"

namespace nightjob {
namespace {

constexpr float kFirstKeptYear = 1993;

struct DateParts {
  float month;
  float day;
  float year;
};

// A date text's parts: the whole text, positions 4 and 5, the last four.
DateParts datePartsOf(std::string_view text, const CallSite& site) {
  return DateParts{storeSingle(leadingNumberValue(text, site), site),
                   storeSingle(leadingNumberValue(middlePiece(text, 4, 2, site), site), site),
                   storeSingle(leadingNumberValue(lastCharacters(text, 4, site), site), site)};
}

// The day number of a record judged too old, shown in its removal line only.
// Such a record never fails the run, so a number beyond the single range
// is held at its largest value instead of raising "Overflow".
float tooOldDayNumber(const MonthTable& months, float month, float day, float year) {
  // In double the product cannot overflow, since year is at most a float's largest value; the
  // clamp then keeps the narrowing cast within range.
  double number = static_cast<double>(day + monthSum(months, month)) + static_cast<double>(year) * 365.0;
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(number, -kLargest, kLargest));
}

}  // namespace

bool leapTest(std::string_view dateText, const CallSite& site) {
  // A year ending in 24 gives 6 and passes; 23 gives 5.75 and does not. The century plays no part,
  // so 00 passes too.
  double quarter = leadingNumberValue(lastCharacters(dateText, 2, site), site) / 4;
  return quarter == std::floor(quarter);
}

MonthTable monthTableFor(std::string_view dateText, const CallSite& site) {
  MonthTable months;
  for (int m = 1; m <= 12; ++m) months.days[m] = 31;
  months.days[2] = leapTest(dateText, site) ? 29 : 28;
  for (int m : {4, 6, 9, 11}) months.days[m] = 30;
  return months;
}

float monthSum(const MonthTable& months, float month) {
  float sum = 0;
  for (int i = 1; static_cast<float>(i) <= month; ++i) sum += months.days[i];
  return sum;
}

float dayNumber(const MonthTable& months, float month, float day, float year, const CallSite& site) {
  // The date's own month is counted whole: with a 28-day February, 31 January gives 31 + 31 = 62
  // but 1 February gives 1 + 59 = 60.
  float daysIntoYear = day + monthSum(months, month);
  return storeSingle(static_cast<double>(daysIntoYear) + static_cast<double>(year) * 365.0, site);
}

LastOnVerdict lastOnEvaluation(const MonthTable& months, std::span<const char> lastOn, const CallSite& site) {
  std::string_view field(lastOn.data(), lastOn.size());
  float month = storeSingle(leadingNumberValue(field, site), site);
  // Must come before the month sum, whose loop would otherwise index past December's entry.
  if (month > 12 || month < 1) month = 1;
  float day = storeSingle(leadingNumberValue(middlePiece(field, 4, 2, site), site), site);
  float year = storeSingle(leadingNumberValue(middlePiece(field, 7, 4, site), site), site);
  if (day < 1 || day > 31) day = 1;
  if (year < kFirstKeptYear) return LastOnVerdict{true, tooOldDayNumber(months, month, day, year)};
  return LastOnVerdict{false, dayNumber(months, month, day, year, site)};
}

void monthTableBuild(RunState& state, FileServices& services) { state.months = monthTableFor(services.clock.date()); }

void todaysDayNumber(RunState& state, FileServices& services) {
  DateParts today = datePartsOf(services.clock.date(), CallSite::current());
  state.today = dayNumber(state.months, today.month, today.day, today.year);
}

}  // namespace nightjob

#pragma once

#include <span>
#include <string_view>

#include "failure/run_failure.h"
#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// True when the two-digit year that ends `dateText` is a multiple of 4.
bool leapTest(std::string_view dateText, const CallSite& site = CallSite::current());

// The table of month lengths for the year of `dateText`.
MonthTable monthTableFor(std::string_view dateText, const CallSite& site = CallSite::current());

// The sum of the table's entries for the months 1 through `month`.
float monthSum(const MonthTable& months, float month);

// day + month sum + year * 365, stored at single precision ("Overflow"
// beyond its range).
float dayNumber(const MonthTable& months, float month, float day, float year,
                const CallSite& site = CallSite::current());

// The verdict on a stored lastOn field.
struct LastOnVerdict {
  bool tooOld = false;
  // The record's day number. For a record judged too old it is computed
  // anyway, with the day corrected, for the figure of its removal line.
  float dayNumber = 0;
};

// Reads a stored 10-byte lastOn: month and day corrected to 1 when out of
// range, and too old when its year lies before 1993.
LastOnVerdict lastOnEvaluation(const MonthTable& months, std::span<const char> lastOn,
                               const CallSite& site = CallSite::current());

// Stage 2: builds the month table from today's date.
void monthTableBuild(RunState& state, FileServices& services);

// Stage 4: today's day number, from today's date without corrections.
void todaysDayNumber(RunState& state, FileServices& services);

}  // namespace nightjob

#pragma once

#include <array>

#include "files/roster_record.h"
#include "run/random_source.h"
#include "text/texts.h"

namespace nightjob {

// The day's state as daily2.fil holds it.
struct DailyState {
  Text dateLine;  // read and never used
  float carriedValue = 0;
  float wellPos = 0;
  float pitPos = 0;
  float merchantPos = 0;
};

// Month lengths, indexed 1 (January) to 12; index 0 is unused.
struct MonthTable {
  std::array<float, 13> days{};
};

// What the stages share for the whole run, owned by the driver.
struct RunState {
  DailyState daily;
  MonthTable months;
  float today = 0;  // today's day number
  float inactivityLimit = 0;
  RosterRecord record;
  RandomSource random;
};

}  // namespace nightjob

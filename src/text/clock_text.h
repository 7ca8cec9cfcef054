#pragma once

#include "failure/run_failure.h"
#include "platform/platform.h"
#include "text/texts.h"

namespace nightjob {

// Today's date as MM-DD-YYYY, read from the clock at this moment.
// Start-up has read the clock once already; a clock that fails after that
// is "Device unavailable", naming the clock, never a date of 1970.
Text dateText(Platform& platform, const CallSite& site = CallSite::current());

// Seconds since midnight to the hundredth, at single precision; a clock
// that fails is "Device unavailable", as for dateText.
float timeOfDay(Platform& platform, const CallSite& site = CallSite::current());

// The clock as a run's stages read it: the two forms above.
class Clock {
 public:
  explicit Clock(Platform& platform) : platform_(platform) {}

  Text date(const CallSite& site = CallSite::current()) const { return dateText(platform_, site); }
  float timeOfDay(const CallSite& site = CallSite::current()) const { return nightjob::timeOfDay(platform_, site); }

 private:
  Platform& platform_;
};

}  // namespace nightjob

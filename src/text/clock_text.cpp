#include "text/clock_text.h"

#include <cstdio>
#include <cstdlib>

#include "platform/refusal.h"

namespace nightjob {
namespace {

LocalTime clockReading(Platform& platform, const CallSite& site) {
  LocalTime now;
  if (SysResult read = platform.localTime(now); read.failed()) {
    raiseFailure(FailureNumber::DeviceUnavailable, site, {"clock", errorText(read.error)});
  }
  return now;
}

}  // namespace

Text dateText(Platform& platform, const CallSite& site) {
  // Month, day and year come from one reading of the clock.
  LocalTime now = clockReading(platform, site);
  // Four digits of year, so the text is ten characters whatever the clock says.
  char text[48];
  (void)std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, std::abs(now.year % 10000));
  return Text(text, 10);
}

float timeOfDay(Platform& platform, const CallSite& site) {
  LocalTime now = clockReading(platform, site);
  long hundredths = ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredths;
  // Both operands are exact in single precision (a day has fewer than 2^24
  // hundredths), and the division rounds once to the nearest single.
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace nightjob

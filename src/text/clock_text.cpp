#include "text/clock_text.h"

#include <cstdio>
#include <cstdlib>

namespace nightjob {

Text dateText(Platform& platform) {
  // Month, day and year come from one reading of the clock.
  LocalTime now = platform.localTime();
  // The year is a century of 19 or 20 and its last two digits, so the text
  // is ten characters whatever the clock says.
  const char* century = now.year < 2000 ? "19" : "20";
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%s%02d", now.month, now.day, century, std::abs(now.year % 100));
  return Text(text, 10);
}

float timeOfDay(Platform& platform) {
  LocalTime now = platform.localTime();
  long hundredths = ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredths;
  // Both operands are exact in single precision (a day has fewer than 2^24
  // hundredths), and the division rounds once to the nearest single.
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace nightjob

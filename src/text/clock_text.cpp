#include "text/clock_text.h"

#include <cstdio>

namespace nightjob {

Text dateText(Platform& platform) {
  LocalTime now = platform.localTime();
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year % 10000);
  return Text(text, 10);
}

float timeOfDay(Platform& platform) {
  LocalTime now = platform.localTime();
  long hundredths = ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace nightjob

/*
 * Reads the local time only to see whether that fails, and if so refuses with status 1.
 */
#include "files/clock_at_start.h"

#include "failure/run_failure.h"
#include "platform/refusal.h"

namespace nightjob {

void checkClockReadable(Platform& platform) {
  LocalTime now;
  SysResult read = platform.localTime(now);
  if (read.failed()) raiseRefusal("cannot read the clock: " + errorText(read.error));
}

}  // namespace nightjob

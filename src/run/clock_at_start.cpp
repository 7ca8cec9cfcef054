/*
 * Reads the local time once, discards the value, and turns a failure into a start refusal.
 */
#include "run/clock_at_start.h"

#include "platform/refusal.h"

namespace nightjob {

std::optional<StartRefusal> checkClockReadable(Platform& platform) {
  LocalTime now;
  SysResult read = platform.localTime(now);
  if (read.failed()) return StartRefusal{"cannot read the clock: " + errorText(read.error)};
  return std::nullopt;
}

}  // namespace nightjob

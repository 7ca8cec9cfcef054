#include "fake_platform.h"

namespace nightjob::testing {

SysResult FakePlatform::localTime(LocalTime& now) {
  ++clockReadings_;
  if (clockError_ != 0) return {-1, clockError_};
  now = now_;
  return {};
}

// The fake clock stands still, so waiting for it takes no time.
void FakePlatform::sleepMilliseconds(int) {}

}  // namespace nightjob::testing

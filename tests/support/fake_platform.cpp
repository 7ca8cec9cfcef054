#include "fake_platform.h"

namespace nightjob::testing {

LocalTime FakePlatform::localTime() {
  ++clockReadings_;
  return now_;
}

// The fake clock stands still, so waiting for it takes no time.
void FakePlatform::sleepMilliseconds(int) {}

}  // namespace nightjob::testing

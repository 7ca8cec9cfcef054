#pragma once

#include "platform/forwarding_platform.h"

namespace nightjob::testing {

// A platform for unit tests whose clock is set by the test; every other call
// goes to the real POSIX platform. Derive from it and override a call to
// fake or fail that call too.
class FakePlatform : public ForwardingPlatform {
 public:
  FakePlatform() : ForwardingPlatform(posixPlatform()) {}

  // The local time every later clock reading gives.
  void setLocalTime(const LocalTime& now) { now_ = now; }
  // Makes every later clock reading fail with `error` (0: read again).
  void failClock(int error) { clockError_ = error; }
  // How many times the clock has been read.
  int clockReadings() const { return clockReadings_; }

  SysResult localTime(LocalTime& now) override;
  void sleepMilliseconds(int milliseconds) override;

 private:
  LocalTime now_{1996, 2, 19, 12, 0, 0, 0};
  int clockError_ = 0;
  int clockReadings_ = 0;
};

}  // namespace nightjob::testing

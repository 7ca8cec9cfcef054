#pragma once

#include "platform/platform.h"

namespace nightjob {

// Reads the clock once before anything is touched: a clock that cannot be
// read (on a 32-bit system, one past 2038 without 64-bit time; a time the
// calendar cannot hold) refuses the start rather than date the night
// 1970 and judge every player against that.
void checkClockReadable(Platform& platform);

}  // namespace nightjob

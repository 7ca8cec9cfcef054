#pragma once

#include "failure/run_failure.h"
#include "platform/platform.h"

namespace nightjob {

// The end of a run or a listing that did not start, before any console or
// file of the run's: a refusal's line on standard error ("nightjob: " and
// its message), then its exit status. A failure that is no refusal (memory
// ran out before the console existed) says what failed and its reason,
// and gives 1.
int refusalEnd(Platform& platform, const RunFailure& failure);

}  // namespace nightjob

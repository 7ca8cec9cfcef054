/*
 * Chooses the line and the exit status by whether the failure refuses the start; either line has
 * failure priority.
 */
#include "text/refusal_end.h"

#include "text/standard_error.h"

namespace nightjob {

int refusalEnd(Platform& platform, const RunFailure& failure) {
  if (failure.refusesStart()) {
    sayOnStandardError(platform, failure.refusalMessage());
    return failure.refusalStatus();
  }
  sayOnStandardError(platform, failure.detail().name + ": " + reasonOf(failure));
  return 1;
}

}  // namespace nightjob

#pragma once

#include <new>

#include "failure/run_failure.h"

namespace nightjob {

// Where a driver catches the run's failure: gives what `body` gives,
// unless a RunFailure escapes it, or the lack of memory ("Out of memory",
// located at `site`); then gives what `end` gives for that failure.
template <typename Body, typename End>
int endingAtFailure(Body&& body, End&& end, const CallSite& site = CallSite::current()) {
  try {
    return body();
  } catch (const RunFailure& failure) {
    return end(failure);
  } catch (const std::bad_alloc&) {
    return end(outOfMemory(site));
  }
}

}  // namespace nightjob

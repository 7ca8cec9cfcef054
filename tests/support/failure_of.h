#pragma once

#include <string>

#include "failure/run_failure.h"

namespace nightjob::testing {

// The text of the failure a call raises, or "completed" when it raises none.
template <typename Call>
std::string failureOf(Call&& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    return std::string(failureText(failure.number()));
  }
  return "completed";
}

}  // namespace nightjob::testing

#pragma once

#include <optional>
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

// The number of the failure a call raises; none when it completes.
template <typename Call>
std::optional<FailureNumber> failureNumberOf(Call&& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    return failure.number();
  }
  return std::nullopt;
}

// The refusal to start a call raises; none when it completes. A failure
// that is no refusal passes through.
template <typename Call>
std::optional<RunFailure> refusalRaisedBy(Call&& call) {
  try {
    call();
  } catch (const RunFailure& failure) {
    if (!failure.refusesStart()) throw;
    return failure;
  }
  return std::nullopt;
}

}  // namespace nightjob::testing

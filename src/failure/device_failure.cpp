/*
 * Sorts a refusal by its kind alone and keeps no state; callers must test the result before using
 * it.
 */
#include "failure/device_failure.h"

namespace nightjob {

std::optional<FailureNumber> deviceFailureOf(Refusal refusal) {
  switch (refusal) {
    case Refusal::DeviceError: return FailureNumber::DeviceIOError;
    case Refusal::WriteProtected:
    case Refusal::SharingViolation: return FailureNumber::PermissionDenied;
    default: return std::nullopt;
  }
}

}  // namespace nightjob

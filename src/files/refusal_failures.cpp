#include "files/refusal_failures.h"

#include "failure/device_failure.h"
#include "platform/refusal.h"

namespace nightjob {

FailureNumber openFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::AccessDenied: return FailureNumber::PathFileAccessError;
    default: return FailureNumber::FileNotFound;
  }
}

FailureNumber createFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::NoFreeHandle:
    case Refusal::NoDirectoryRoom:
    case Refusal::DiskFull: return FailureNumber::TooManyFiles;
    default: return FailureNumber::PathFileAccessError;
  }
}

FailureNumber transferFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::DiskFull) return FailureNumber::DiskFull;
  return FailureNumber::PathFileAccessError;
}

}  // namespace nightjob

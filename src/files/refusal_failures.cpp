#include "files/refusal_failures.h"

#include "failure/device_failure.h"
#include "platform/refusal.h"

namespace nightjob {

FailureNumber lookupFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchEntry:
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::NoFreeHandle: return FailureNumber::TooManyFiles;
    case Refusal::NoMemory: return FailureNumber::OutOfMemory;
    case Refusal::BadName: return FailureNumber::BadFileName;
    default: return FailureNumber::PathFileAccessError;
  }
}

FailureNumber entryFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::NoSuchEntry) return FailureNumber::FileNotFound;
  return FailureNumber::PathFileAccessError;
}

FailureNumber openFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
    case Refusal::AccessDenied: return FailureNumber::PathFileAccessError;
    default: return FailureNumber::FileNotFound;
  }
}

FailureNumber recordOpenFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::NoSuchDirectory) return FailureNumber::PathNotFound;
  return FailureNumber::PathFileAccessError;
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

FailureNumber recordCreateFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  switch (refusal) {
    case Refusal::NoSuchDirectory: return FailureNumber::PathNotFound;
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

FailureNumber recordTransferFailure(int error) {
  if (auto device = deviceFailureOf(refusalOf(error))) return *device;
  return FailureNumber::PathFileAccessError;
}

std::optional<FailureNumber> recordCloseFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::DiskFull) return FailureNumber::DiskFull;
  return std::nullopt;
}

FailureNumber deleteFailure(int error) {
  Refusal refusal = refusalOf(error);
  if (auto device = deviceFailureOf(refusal)) return *device;
  if (refusal == Refusal::AccessDenied) return FailureNumber::PathFileAccessError;
  return FailureNumber::FileNotFound;
}

FailureNumber shellStartFailure(int error) {
  if (refusalOf(error) == Refusal::NoMemory) return FailureNumber::OutOfMemory;
  return FailureNumber::IllegalFunctionCall;
}

}  // namespace nightjob

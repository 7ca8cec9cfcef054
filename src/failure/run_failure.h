#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace nightjob {

// The place in the stage code from which a service was called. Every service
// that can fail takes one as its last parameter, defaulted to its caller.
using CallSite = std::source_location;

// The numbered failures a service can raise; each has a fixed text.
enum class FailureNumber : std::uint8_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  TypeMismatch = 13,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIOError = 57,
  BadRecordLength = 59,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

std::string_view failureText(FailureNumber number);

// The failure location as the report shows it: two 16-bit halves.
struct FailureLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  friend bool operator==(const FailureLocation&, const FailureLocation&) = default;
};

// Names a call site by a pair that is the same for the same call in every
// run of one build and differs between calls.
FailureLocation locationOf(const CallSite& site);

// The one failure of a run: raised by a service, caught only by main.
class RunFailure {
 public:
  RunFailure(FailureNumber number, const CallSite& site) : number_(number), location_(locationOf(site)) {}

  FailureNumber number() const { return number_; }
  FailureLocation location() const { return location_; }

 private:
  FailureNumber number_;
  FailureLocation location_;
};

[[noreturn]] inline void raiseFailure(FailureNumber number, const CallSite& site) { throw RunFailure(number, site); }

}  // namespace nightjob

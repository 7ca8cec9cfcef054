#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace nightjob {

// The place in the stage code from which a service was called. Every service
// that can fail takes one as its last parameter, defaulted to its caller.
#ifdef __cpp_lib_source_location
using CallSite = std::source_location;
#else
// The same from the compiler's builtins, for a standard library without
// std::source_location (clang 14 over libstdc++, used by the fuzz build and
// the static checks).
class CallSite {
 public:
  static constexpr CallSite current(const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE()) {
    return CallSite(file, line);
  }

  constexpr const char* file_name() const { return file_; }
  constexpr std::uint_least32_t line() const { return line_; }

 private:
  constexpr CallSite(const char* file, std::uint_least32_t line) : file_(file), line_(line) {}

  const char* file_;
  std::uint_least32_t line_;
};
#endif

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
// build of one source tree, wherever it lies, whichever compiler builds it
// for whichever machine, and differs between calls: a hash of the file's
// path within the source tree and the line. The column is left out, as
// compilers count it differently.
FailureLocation locationOf(std::string_view file, std::uint_least32_t line);
inline FailureLocation locationOf(const CallSite& site) { return locationOf(site.file_name(), site.line()); }

// What failed in POSIX terms, for the line the failure end writes on
// standard error: the entry as stored (or the run's spelling, the pattern,
// "COMSPEC", "terminal"), and the system's text for the refused call or a
// fixed phrase. Empty where a failure has nothing to name.
struct FailureDetail {
  std::string name;
  std::string reason;
};

// The one failure of a run: raised by a service and caught by the driver,
// which ends the run with it. On the way, only a step whose own result a
// failure is catches one: the hand-over of root's files at start-up (a
// refusal to start) and the listing's look at the last run's date (a
// daily2.fil it cannot read gives none).
//
// A refusal to start is the same failure in another form: a start-up step
// raises it before the console exists, with nothing touched. It has no
// number and no address, so no report; only its line for standard error
// (after "nightjob: ") and its exit status.
class RunFailure {
 public:
  RunFailure(FailureNumber number, const CallSite& site, FailureDetail detail = {})
      : number_(number), location_(locationOf(site)), detail_(std::move(detail)) {}

  static RunFailure refusalToStart(std::string message, int status) { return RunFailure(std::move(message), status); }

  FailureNumber number() const { return number_; }
  FailureLocation location() const { return location_; }
  const FailureDetail& detail() const { return detail_; }

  bool refusesStart() const { return refusalStatus_ != 0; }
  // A refusal's line after "nightjob: ", and its exit status.
  const std::string& refusalMessage() const { return detail_.reason; }
  int refusalStatus() const { return refusalStatus_; }

 private:
  // A refusal's number and location are never shown.
  RunFailure(std::string message, int status)
      : number_(FailureNumber::IllegalFunctionCall), detail_{{}, std::move(message)}, refusalStatus_(status) {}

  FailureNumber number_;
  FailureLocation location_;
  FailureDetail detail_;
  int refusalStatus_ = 0;
};

[[noreturn]] inline void raiseFailure(FailureNumber number, const CallSite& site, FailureDetail detail = {}) {
  throw RunFailure(number, site, std::move(detail));
}

// Refuses the start: "nightjob: " and `message` on standard error, then
// the exit status `status` (never 0).
[[noreturn]] inline void raiseRefusal(std::string message, int status = 1) {
  throw RunFailure::refusalToStart(std::move(message), status);
}

// The failure of a run that memory ran out for, located at `site`.
RunFailure outOfMemory(const CallSite& site);

// A failure's reason for a line on standard error: its detail's reason, or
// the failure's text when it has none; a refusal's message.
std::string reasonOf(const RunFailure& failure);

}  // namespace nightjob

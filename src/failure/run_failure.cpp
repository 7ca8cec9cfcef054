/*
 * Describes a failure in two independent ways: a fixed text chosen by its number, and a pair of
 * 16-bit values computed from the place of the call. Both functions depend on their arguments
 * alone and share no state.
 */
#include "failure/run_failure.h"

#include <cstring>

namespace nightjob {

// The views point at string literals, so they stay valid for the whole run and need no owner.
std::string_view failureText(FailureNumber number) {
  switch (number) {
    case FailureNumber::IllegalFunctionCall: return "Illegal function call";
    case FailureNumber::Overflow: return "Overflow";
    case FailureNumber::OutOfMemory: return "Out of memory";
    case FailureNumber::TypeMismatch: return "Type mismatch";
    case FailureNumber::DeviceTimeout: return "Device timeout";
    case FailureNumber::DeviceFault: return "Device fault";
    case FailureNumber::OutOfPaper: return "Out of paper";
    case FailureNumber::BadFileNameOrNumber: return "Bad file name or number";
    case FailureNumber::FileNotFound: return "File not found";
    case FailureNumber::BadFileMode: return "Bad file mode";
    case FailureNumber::FileAlreadyOpen: return "File already open";
    case FailureNumber::DeviceIOError: return "Device I/O error";
    case FailureNumber::BadRecordLength: return "Bad record length";
    case FailureNumber::DiskFull: return "Disk full";
    case FailureNumber::InputPastEndOfFile: return "Input past end of file";
    case FailureNumber::BadRecordNumber: return "Bad record number";
    case FailureNumber::BadFileName: return "Bad file name";
    case FailureNumber::TooManyFiles: return "Too many files";
    case FailureNumber::DeviceUnavailable: return "Device unavailable";
    case FailureNumber::PermissionDenied: return "Permission denied";
    case FailureNumber::DiskNotReady: return "Disk not ready";
    case FailureNumber::DiskMediaError: return "Disk-media error";
    case FailureNumber::PathFileAccessError: return "Path/File access error";
    case FailureNumber::PathNotFound: return "Path not found";
  }
  // Reached only by a value outside the cases above; without a default label, a compiler can warn
  // when a new enumerator has no text.
  return "Unprintable error";
}

FailureLocation locationOf(const CallSite& site) {
  // FNV-1a over the file (its path within the source tree, as the build
  // gives it), line and column of the call: the same for every build of one
  // source, and unrelated to the failure number or the line number as shown.
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The hash relies on unsigned arithmetic wrapping at 32 bits. Each step builds on the last, so
    // mixing file, line and column in another order would change the locations.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  };
  mix(site.file_name(), std::strlen(site.file_name()));
  // mix reads through an address, so the returned numbers need variables of their own. The column
  // tells apart two calls on one line.
  std::uint_least32_t line = site.line();
  std::uint_least32_t column = site.column();
  mix(&line, sizeof line);
  mix(&column, sizeof column);
  // A hash of 0x12345678 gives the pair 0x1234 and 0x5678.
  return FailureLocation{static_cast<std::uint16_t>(hash >> 16), static_cast<std::uint16_t>(hash & 0xFFFF)};
}

}  // namespace nightjob

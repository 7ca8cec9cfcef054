/*
 * Turns failures into what a report can show: a failure number into its message, a source position
 * into two 16-bit numbers, a whole failure into a reason. reasonOf prefers the reason stored in
 * the failure and falls back on failureText. Nothing here keeps state, so calls may come in any
 * order.
 */
#include "failure/run_failure.h"

#include <cerrno>

#include "platform/refusal.h"

namespace nightjob {

// The views point at string literals, so they stay valid for the whole program.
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
  // Reached only by a value outside the cases above, such as a cast integer.
  return "Unprintable error";
}

FailureLocation locationOf(std::string_view file, std::uint_least32_t line) {
  // FNV-1a over the bytes of the path, then the line as four bytes, least
  // significant first: unrelated to the failure number or the line as
  // shown, and independent of the host's byte order.
  std::uint32_t hash = 2166136261u;
  // The xor must precede the multiplication for FNV-1a; the unsigned product wraps modulo 2^32.
  auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 16777619u; };
  for (char character : file) mix(static_cast<unsigned char>(character));
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>((line >> shift) & 0xFF));
  // A hash of 0x1234ABCD gives 0x1234 and 0xABCD: no bit is dropped, though two positions can
  // still share a hash.
  return FailureLocation{static_cast<std::uint16_t>(hash >> 16), static_cast<std::uint16_t>(hash & 0xFFFF)};
}

RunFailure outOfMemory(const CallSite& site) {
  return RunFailure(FailureNumber::OutOfMemory, site, {"memory", errorText(ENOMEM)});
}

std::string reasonOf(const RunFailure& failure) {
  if (!failure.detail().reason.empty()) return failure.detail().reason;
  return std::string(failureText(failure.number()));
}

}  // namespace nightjob

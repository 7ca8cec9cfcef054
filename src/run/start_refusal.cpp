/*
 * Words the program's one-line messages on standard error and pairs them with exit statuses.
 * Failures and warnings share the form made by lineOf and differ only in their priority.
 * writeStandardOutput and refuseToStart both report through sayOnStandardError.
 */
#include "run/start_refusal.h"

#include <unistd.h>

#include "platform/refusal.h"
#include "platform/write_all.h"
#include "run/standard_error.h"

namespace nightjob {

std::string reasonOf(const RunFailure& failure) {
  if (!failure.detail().reason.empty()) return failure.detail().reason;
  return std::string(failureText(failure.number()));
}

namespace {

// Adds the prefix and the line feed, so callers pass the bare message.
std::string lineOf(std::string_view message) {
  std::string line = "nightjob: ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace

void sayOnStandardError(Platform& platform, std::string_view message) {
  writeOnStandardError(platform, lineOf(message), LinePriority::Failure);
}

void warnOnStandardError(Platform& platform, std::string_view message) {
  writeOnStandardError(platform, lineOf(message), LinePriority::Warning);
}

int writeStandardOutput(Platform& platform, std::string_view text, int status) {
  // The caller's status survives only a complete write; an error replaces it with 1.
  int error = writeAll(platform, STDOUT_FILENO, text);
  if (error == 0) return status;
  sayOnStandardError(platform, "standard output: " + errorText(error));
  return 1;
}

int refuseToStart(Platform& platform, const StartRefusal& refusal) {
  sayOnStandardError(platform, refusal.message);
  return refusal.status;
}

}  // namespace nightjob

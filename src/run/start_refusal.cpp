/*
 * Puts refusals and failed writes into single lines on standard error and gives the exit status to
 * go with them, writing straight through the platform without a console.
 */
#include "run/start_refusal.h"

#include <unistd.h>

#include "platform/refusal.h"
#include "platform/write_all.h"

namespace nightjob {

std::string reasonOf(const RunFailure& failure) {
  if (!failure.detail().reason.empty()) return failure.detail().reason;
  return std::string(failureText(failure.number()));
}

void sayOnStandardError(Platform& platform, std::string_view message) {
  std::string line = "nightjob: ";
  line += message;
  line += '\n';
  // Nothing is left to tell a refused write to.
  (void)writeAll(platform, STDERR_FILENO, line);
}

int writeStandardOutput(Platform& platform, std::string_view text, int status) {
  int error = writeAll(platform, STDOUT_FILENO, text);
  // An error overrides the caller's status, so even a 0 becomes 1; part of the text may already be
  // out.
  if (error == 0) return status;
  sayOnStandardError(platform, "standard output: " + errorText(error));
  return 1;
}

int refuseToStart(Platform& platform, const StartRefusal& refusal) {
  sayOnStandardError(platform, refusal.message);
  return refusal.status;
}

}  // namespace nightjob

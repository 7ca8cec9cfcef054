#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "platform/platform.h"

namespace nightjob {

// Why the run does not start: the line for standard error (after
// "nightjob: ") and the exit status. The start-up step that refuses gives
// it before the console exists, with nothing touched.
struct StartRefusal {
  std::string message;
  int status = 1;
};

// A failure's reason for a line on standard error: its detail's reason, or
// the failure's text when it has none.
std::string reasonOf(const RunFailure& failure);

// Writes "nightjob: ", the message and a line end on standard error: a
// failure or a refusal to start.
void sayOnStandardError(Platform& platform, std::string_view message);

// The same for a warning: the run goes on.
void warnOnStandardError(Platform& platform, std::string_view message);

// Writes `text` on standard output and gives `status`; when it cannot be
// written (a full disk, a reader that went away), says
// "nightjob: standard output: REASON" on standard error and gives 1.
int writeStandardOutput(Platform& platform, std::string_view text, int status);

// The end of a run that does not start: its line, then its exit status.
int refuseToStart(Platform& platform, const StartRefusal& refusal);

}  // namespace nightjob

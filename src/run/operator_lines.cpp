/*
 * Sends each operator line to standard error at once or keeps it in held_ until writeHeld. The
 * result of a write is ignored, so a closed standard error does not stop the run.
 */
#include "run/operator_lines.h"

#include <unistd.h>

#include "platform/write_all.h"

namespace nightjob {
namespace {

// Whether standard error shows on the terminal standard output draws on.
bool standardErrorIsTheScreen(Platform& platform) {
  if (!platform.isTerminal(STDOUT_FILENO) || !platform.isTerminal(STDERR_FILENO)) return false;
  FileInfo output;
  FileInfo error;
  // When either descriptor cannot be examined, the line is written at once, not held.
  if (platform.fstat(STDOUT_FILENO, output).failed() || platform.fstat(STDERR_FILENO, error).failed()) return false;
  return output.deviceNumber == error.deviceNumber;
}

}  // namespace

void OperatorLines::say(const std::string& line) {
  if (standardErrorIsTheScreen(platform_)) {
    held_.push_back(line);
    return;
  }
  (void)writeAll(platform_, STDERR_FILENO, line);
}

void OperatorLines::writeHeld() {
  for (const std::string& line : held_) (void)writeAll(platform_, STDERR_FILENO, line);
  held_.clear();
}

}  // namespace nightjob

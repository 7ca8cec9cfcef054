/*
 * Sends each line for the operator either straight to standard error or into a queue. Both entry
 * points meet in one check, made afresh for every line, and a queued line keeps its priority until
 * it is written.
 */
#include "text/operator_lines.h"

#include <unistd.h>

namespace nightjob {
namespace {

// Whether standard error shows on the terminal standard output draws on.
bool standardErrorIsTheScreen(Platform& platform) {
  if (!platform.isTerminal(STDOUT_FILENO) || !platform.isTerminal(STDERR_FILENO)) return false;
  FileInfo output;
  FileInfo error;
  // A descriptor that cannot be examined counts as not the screen, so its line is written at once.
  if (platform.fstat(STDOUT_FILENO, output).failed() || platform.fstat(STDERR_FILENO, error).failed()) return false;
  return output.deviceNumber == error.deviceNumber;
}

}  // namespace

void OperatorLines::say(const std::string& line) { add(line, LinePriority::Failure); }

void OperatorLines::warn(const std::string& line) { add(line, LinePriority::Warning); }

void OperatorLines::add(const std::string& line, LinePriority priority) {
  if (standardErrorIsTheScreen(platform_)) {
    held_.push_back({line, priority});
    return;
  }
  writeOnStandardError(platform_, line, priority);
}

void OperatorLines::writeHeld() {
  for (const HeldLine& held : held_) writeOnStandardError(platform_, held.line, held.priority);
  held_.clear();
}

}  // namespace nightjob

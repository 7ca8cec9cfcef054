#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace nightjob {

// What a line on standard error tells the journal: a failure or a refusal
// to start (<3>, err), or a warning the run goes on after (<4>).
enum class LinePriority { Failure, Warning };

// The run's directory as the lines on standard error name it: `given`
// (-C's DIR, as typed) in place of ".", or "." when it is empty. Set once
// the command line is read, before the first line that may name it.
void nameTheDirectoryAs(const std::string& given);

// Writes one line for the operator ("nightjob: NAME: REASON" and a line
// feed) on standard error. Every line of the run's own passes through
// here: a NAME of "." is the run's directory and is named as given, and
// when standard error is the journal (JOURNAL_STREAM names its device and
// inode, as systemd sets it for a service) the line begins with its
// priority as the journal reads it. A refused write is not told: there is
// nothing left to tell it to.
void writeOnStandardError(Platform& platform, std::string_view line, LinePriority priority);

// Writes "nightjob: ", the message and a line end on standard error: a
// failure or a refusal to start.
void sayOnStandardError(Platform& platform, std::string_view message);

// The same for a warning: the run goes on.
void warnOnStandardError(Platform& platform, std::string_view message);

// Writes `text` on standard output and gives `status`; when it cannot be
// written (a full disk, a reader that went away), says
// "nightjob: standard output: REASON" on standard error and gives 1.
int writeStandardOutput(Platform& platform, std::string_view text, int status);

// Says "nightjob: standard output: REASON; console lines were lost" for
// the refusal `error` that a redirected console's output met.
void sayConsoleLinesLost(Platform& platform, int error);

}  // namespace nightjob

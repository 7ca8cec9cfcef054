#pragma once

#include <span>
#include <string_view>

namespace nightjob {

enum class Action { Run, DryRun, Help, Version, Usage };

// What the arguments ask for: no argument is the run, --dry-run or -n the
// run that changes nothing; anything unknown is a usage error, so a
// mistyped option never starts a run.
Action parseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string_view helpText();

// The one-line usage message for standard error.
std::string_view usageLine();

}  // namespace nightjob

#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nightjob {

enum class Action { Run, DryRun, List, Help, Version, Usage };

// What the arguments ask for: the action, the directory of -C (empty for
// the current directory), whether --list writes JSON and, for a usage
// error, the line for standard error after "nightjob: ".
struct CommandLine {
  Action action = Action::Run;
  std::string directory;
  std::string message;
  bool json = false;
};

// Reads the whole command line. The forms are exactly -n / --dry-run,
// -C DIR / --directory=DIR / --directory DIR, --list, --json (with --list
// only), --help and --version, with no abbreviations and no bundled short
// options. --help or --version anywhere wins, the first of them given.
// Anything else (an unknown argument, an option given twice, --list with
// -n, --json without --list, -C without a directory) is a usage error
// naming what is wrong, so a mistyped option never starts a run.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string_view helpText();

}  // namespace nightjob

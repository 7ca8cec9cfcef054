#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nightjob {

// RunChangingNothing: -n, the run that goes through the motions and changes nothing.
enum class Action { Run, RunChangingNothing, List, Help, Version, Usage };

// What the arguments ask for: the action, the directory of -C (empty for
// the current directory), whether --list writes JSON and, for a usage
// error, the line for standard error after "nightjob: ".
struct CommandLine {
  Action action = Action::Run;
  std::string directory;
  std::string message;
  bool json = false;
};

// Reads the whole command line as getopt would, without abbreviations or
// bundled short options. The forms are exactly -n / --dry-run, -C DIR /
// -CDIR / --directory=DIR / --directory DIR, --list, --json (with --list
// only), --help and --version, and "--" as the last argument (it ends the
// options, and nightjob takes no operands). --help or --version anywhere
// wins, the first of them given. Anything else (an unknown argument, an
// option given twice, --list with -n, --json without --list, -C without a
// directory, an argument after "--") is a usage error naming what is
// wrong, so a mistyped option never starts a run.
CommandLine parseCommandLine(std::span<const char* const> arguments);

// The text of --help.
std::string_view helpText();

}  // namespace nightjob

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// A command text that has passed the checks made before anything starts,
// and the shell that is to run it.
struct ShellCommand {
  struct Shell {
    std::string program;
    std::string name;  // how a failure to start it names it: "COMSPEC" when that chose the program
  };
  Shell shell;
  std::string text;
};

// What a command holds of the run's: its standard streams and its
// environment, inherited; or, once the run has taken the directory owner's
// identity (and the owner may trace or signal what it starts), nothing: a
// session of its own, /dev/null for input, its output relayed by the run,
// and an environment of its own.
enum class CommandStreams { Inherited, Relayed };
struct CommandHolding {
  CommandStreams streams = CommandStreams::Inherited;
  // Relayed: the command's whole environment, as NAME=VALUE.
  std::vector<std::string> environment;
};

// The checks of a command text before anything is started: "Illegal
// function call" for a text over 124 characters or a COMSPEC that is not an
// absolute path (a relative one would start a program found in the game's
// directory). Gives the command with its shell, COMSPEC's or /bin/sh.
ShellCommand prepareShellCommand(Platform& platform, std::string_view command,
                                 const CallSite& site = CallSite::current());

// Runs a prepared command through its shell as `-c TEXT`, holding what
// `holding` gives it and the descriptors `passed` as 3, 4, ... (the text
// may name them /dev/fd/3, ...), and waits for it; its exit status is not
// looked at.
// "Illegal function call" for a shell that cannot be executed, "Out of
// memory" when no process can be made. The console hands the terminal
// over around it, and relayed output goes where the command's own would;
// afterwards nothing known about the directory is trusted. Gives the
// number of bytes of relayed output that were dropped, not shown.
[[nodiscard]] std::size_t runShellCommand(Platform& platform, Console& console, Directory& directory,
                                          const ShellCommand& command, const CommandHolding& holding,
                                          const std::vector<int>& passed, const CallSite& site = CallSite::current());

}  // namespace nightjob

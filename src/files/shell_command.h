#pragma once

#include <string_view>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// Runs one command text through the command shell (COMSPEC, or /bin/sh) as
// `-c TEXT` and waits for it; its exit status is not looked at. "Illegal
// function call" for a text over 124 characters or a COMSPEC that is not an
// absolute path (nothing is started in either case), or a shell that cannot
// be executed, "Out of memory" when no process can be
// made. The console hands the terminal over around it; afterwards nothing
// known about the directory is trusted.
void shellCommand(Platform& platform, Console& console, Directory& directory, std::string_view command,
                  const CallSite& site = CallSite::current());

// Quotes a name for the POSIX shell so that every byte stands for itself
// (a name holds no zero byte, which no argument can carry).
std::string shellQuoted(std::string_view name);

}  // namespace nightjob

#pragma once

#include <memory>

#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT put the terminal of the console
// started below back before they end the process as their default would.
void catchTerminatingSignals(Platform& platform);

// The console attachment and the console: the screen when standard output
// is a terminal, with its reports read from `terminalInput` when that is
// open (see openOutputTerminal), else the redirected stream.
std::unique_ptr<Console> startConsole(Platform& platform, TerminalInput terminalInput);

}  // namespace nightjob
